/*
 * Builds, parses, loads and saves the small text file that names a world and its owner.
 * EnsureWorldIdentity ties these together: it loads first, and makes and saves a new identity only
 * when the load succeeds and finds no file. A damaged file is an error and is never replaced.
 */
#include "hostdata/world_identity.h"

#include "platform/random.h"
#include "textfile/present_file.h"
#include "textfile/text_rules.h"

namespace tavik {
namespace {

constexpr std::string_view kWorldWord = "world ";
constexpr std::string_view kOwnerWord = "owner ";
constexpr std::size_t kWorldDigits = 16;
constexpr std::size_t kShortDigits = 8;
// The file is two short lines; one that is not is damaged anyway.
constexpr std::size_t kLongest = std::size_t{64} * 1024;

// Uppercase digits are refused, as is any length but sixteen.
bool IsWorld(std::string_view text) {
  return text.size() == kWorldDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string WorldIdentityText(const WorldIdentity& identity) {
  std::string text(kWorldWord);
  text.append(identity.world).append(kLineEnd).append(kOwnerWord);
  return text.append(identity.owner).append(kLineEnd);
}

std::optional<WorldIdentity> ParseWorldIdentity(std::string_view text) {
  WorldIdentity identity;
  for (const auto& [word, field] :
       {std::pair{kWorldWord, &identity.world}, std::pair{kOwnerWord, &identity.owner}}) {
    // The word holds no line end, so once the text starts with it, `end` lies at or past its
    // length and the subtraction below cannot wrap.
    const std::size_t end = text.find(kLineEnd);
    if (end == std::string_view::npos || !text.starts_with(word)) return std::nullopt;
    *field = std::string(text.substr(word.size(), end - word.size()));
    text.remove_prefix(end + kLineEnd.size());
  }
  // Both lines have been cut off by now, so anything left over makes the file invalid.
  if (!text.empty() || !IsWorld(identity.world) || !identity.owner.starts_with('/')) {
    return std::nullopt;
  }
  return identity;
}

std::string ShortWorld(std::string_view world) {
  return std::string(world.substr(0, kShortDigits));
}

LoadedWorldIdentity LoadWorldIdentity(HostSession& session) {
  WholeFile read =
      ReadWholeFile(session.files, session.HostFile(kWorldFileName), kWorldFileName, kLongest);
  // A missing file gives a good status with no identity, which is how EnsureWorldIdentity knows it
  // may make one.
  if (!read.status.Ok() || read.missing) return {std::move(read.status), std::nullopt};
  auto identity = read.text ? ParseWorldIdentity(*read.text) : std::nullopt;
  // A damaged file leaves no system reason: the last operation went well.
  if (!identity) {
    return {Status::Failed(FileOperation::kReading, kWorldFileName, session.files.LastFailure()),
            std::nullopt};
  }
  return {{}, std::move(identity)};
}

Status SaveWorldIdentity(HostSession& session, const WorldIdentity& identity) {
  auto file = session.files.BeginReplace(session.HostFile(kWorldFileName));
  // The chain stops at the first failure, so a text that was not fully appended is never
  // committed.
  if (!file || !file->Append(WorldIdentityText(identity)) || !file->Commit()) {
    return Status::Failed(FileOperation::kWriting, kWorldFileName, session.files.LastFailure());
  }
  return {};
}

EnsuredWorldIdentity EnsureWorldIdentity(HostSession& session, const std::string& owner) {
  LoadedWorldIdentity loaded = LoadWorldIdentity(session);
  if (!loaded.status.Ok()) return {loaded.status, {}};
  // The stored owner is returned even when it differs from `owner`; comparing the two is left to
  // the caller.
  if (loaded.identity) return {{}, std::move(*loaded.identity)};
  // Two hexadecimal digits come from each random byte, so 8 bytes give the 16 digits; any other
  // length below means that no identity could be made.
  WorldIdentity made{RandomHex(kWorldDigits / 2), owner};
  if (made.world.size() != kWorldDigits) {
    return {Status::Failed(FileOperation::kWriting, kWorldFileName), {}};
  }
  Status saved = SaveWorldIdentity(session, made);
  // The new identity is returned even when saving it failed, so the status must be looked at
  // first.
  return {std::move(saved), std::move(made)};
}

}  // namespace tavik
