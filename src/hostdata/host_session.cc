/*
 * Turns bare file names into paths that match whatever letter case is on disk.
 */
#include "hostdata/host_session.h"

#include "console/text.h"
#include "platform/name_lookup.h"

namespace tavik {

bool HostSession::HostDirSet() const { return UpperText(hostDir) != kNoHostDir; }

// The directory and name are joined directly, so hostDir must already end in a separator.
std::string HostSession::HostFile(std::string_view name) const {
  return ResolvePath(files, hostDir + std::string(name));
}

std::string HostSession::WorkFile(std::string_view name) const {
  return ResolvePath(files, std::string(name));
}

std::string MailFileName(std::int32_t player) {
  return std::string(kMailFilePrefix) + IntToText(player) + std::string(kMailFileSuffix);
}

}  // namespace tavik
