#include "hostdata/world_owner.h"

#include "console/screen_rhythm.h"
#include "hostdata/world_identity.h"
#include "platform/name_lookup.h"
#include "platform/working_directory.h"
#include "textfile/file_exists.h"
#include "textfile/present_file.h"

namespace tavik {
namespace {

// Whether `owner` names the working directory `here`, spelled alike or not.
bool IsHere(HostSession& session, const std::string& owner, const std::string& here) {
  return owner == here || session.files.SameFile(owner, here);
}

// Whether the working directory `owner` is there and its TAVIK.DAT names the
// session's game directory. A TAVIK.DAT that is there but cannot be read is
// taken to name it: a game taken over wrongly loses lines, a refusal does not.
bool StillPointsHere(HostSession& session, const std::string& owner) {
  const std::string settings =
      ResolvePath(session.files, owner + "/" + std::string(kSettingsFileName));
  PresentFile<TextReader> opened = OpenTextIfPresent(session.files, settings, kSettingsFileName);
  if (!opened.status.Ok()) return true;
  if (!opened.file) return false;
  std::string hostDir;
  opened.file->SkipLine();
  opened.file->ReadLine(hostDir);
  if (opened.file->Failed()) return true;
  // TAVIK.DAT's directory is the owner's when it is not absolute.
  if (!hostDir.starts_with('/')) hostDir = owner + "/" + hostDir;
  if (!hostDir.ends_with('/')) hostDir += '/';
  const std::string theirGame = ResolvePath(session.files, hostDir + std::string(kGameFileName));
  return FileExists(session.files, theirGame) &&
         session.files.SameFile(theirGame, session.HostFile(kGameFileName));
}

std::string OwnedElsewhereText(const std::string& owner) {
  return "`@This KEZA directory belongs to the Tavik in " + owner + "!";
}

}  // namespace

std::optional<std::string> OtherLiveOwner(HostSession& session, const std::string& here) {
  LoadedWorldIdentity loaded = LoadWorldIdentity(session);
  if (!loaded.identity) return std::nullopt;
  const std::string& owner = loaded.identity->owner;
  if (IsHere(session, owner, here) || !StillPointsHere(session, owner)) return std::nullopt;
  return owner;
}

bool ClaimWorld(HostSession& session) {
  const std::string here = CurrentDirectory();
  // Where the working directory cannot be told, nothing can be owned by it:
  // the command runs as it always has.
  if (here.empty()) return true;
  EnsuredWorldIdentity ensured = EnsureWorldIdentity(session, here);
  if (!ensured.status.Ok()) {
    ShowFailureMessage(session.console, ensured.status);
    return false;
  }
  WorldIdentity& identity = ensured.identity;
  session.world = identity.world;
  if (IsHere(session, identity.owner, here)) return true;
  if (StillPointsHere(session, identity.owner)) {
    ShowMessage(session.console, OwnedElsewhereText(identity.owner));
    return false;
  }
  identity.owner = here;
  if (const Status saved = SaveWorldIdentity(session, identity); !saved.Ok()) {
    ShowFailureMessage(session.console, saved);
    return false;
  }
  return true;
}

std::string OwnedElsewhereWarning(const std::string& owner) {
  return "`$Warning: this KEZA directory belongs to the Tavik in " + owner + "!";
}

}  // namespace tavik
