#include "platform/listing_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/name_lookup.h"
#include "platform/posix_file_system.h"
#include "temp_dir.h"

namespace tavik {
namespace {

using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// What the directory holds now, from a file system that keeps nothing,
// less the names that `outside` made behind the kept listing's back.
Names OnDisk(const std::string& dir, const Names& outside = {}) {
  PosixFileSystem fresh;
  Names names = fresh.ListNames(dir).value_or(Names{{"<unreadable>"}});
  std::erase_if(names, [&](const std::string& name) {
    return std::find(outside.begin(), outside.end(), name) != outside.end();
  });
  return names;
}

// While kept, a listing is made once and then follows every name the file
// system itself makes, renames or removes, whichever way it does it; a
// name made by anything else shows only once the listings are let go.
TEST(KeptListings, FollowTheFileSystemsOwnChangesOnly) {
  TempDir dir;
  PosixFileSystem files;
  WriteFile(dir / "a", "");
  WriteFile(dir / "c", "");
  files.KeepListings(true);
  ASSERT_EQ(files.ListNames(dir.path()), (Names{"a", "c"}));
  WriteFile(dir / "b", "");  // another program's
  const Names outside{"b"};
  EXPECT_EQ(files.ListNames(dir.path()), (Names{"a", "c"})) << "kept, not listed again";

  const auto keptMatchesDisk = [&](const char* step) {
    EXPECT_EQ(files.ListNames(dir.path()), OnDisk(dir.path(), outside)) << step;
  };
  ASSERT_TRUE(files.CreateForUpdate(dir / "d"));
  keptMatchesDisk("a new file");
  {
    auto replacement = files.BeginReplace(dir / "e");
    ASSERT_TRUE(replacement);
    keptMatchesDisk("a replacement's temporary file");
    ASSERT_TRUE(replacement->Append("new"));
    ASSERT_TRUE(replacement->Commit());
  }
  keptMatchesDisk("a committed replacement");
  { ASSERT_TRUE(files.BeginPrivateReplace(dir / "a")); }
  keptMatchesDisk("an abandoned replacement");
  auto staged = files.BeginReplace(dir / "c")->Stage();
  ASSERT_TRUE(staged);
  ASSERT_TRUE(files.Rename(staged->tempPath, staged->target));
  keptMatchesDisk("a staged replacement renamed into place");
  ASSERT_TRUE(files.Rename(dir / "d", dir / "f"));
  keptMatchesDisk("a rename");
  ASSERT_EQ(files.RenameToFreeName(dir / "f", dir / "g"), RenameResult::kDone);
  keptMatchesDisk("a rename to a free name");
  ASSERT_TRUE(files.Remove(dir / "a"));
  keptMatchesDisk("a removal");
  EXPECT_EQ(files.TryLock(dir / "tavik.lck").result, LockResult::kTaken);
  keptMatchesDisk("a lock file");
  EXPECT_EQ(files.ListNames(dir / "."), OnDisk(dir.path(), outside))
      << "another spelling of the directory shares its listing";

  files.KeepListings(false);
  EXPECT_EQ(files.ListNames(dir.path()), OnDisk(dir.path())) << "let go: listed again";
}

// The point of following the own changes: a name a command made is found
// again under any letter case, so it never makes a second file beside it.
TEST(KeptListings, ANameMadeMeanwhileIsFoundUnderAnotherCase) {
  TempDir dir;
  PosixFileSystem files;
  files.KeepListings(true);
  EXPECT_EQ(ResolvePath(files, dir / "Mail3.dat"), dir / "Mail3.dat") << "not there yet";
  ASSERT_TRUE(files.CreateForUpdate(dir / "mail3.dat"));
  EXPECT_EQ(ResolvePath(files, dir / "Mail3.dat"), dir / "mail3.dat");
  ASSERT_TRUE(files.Remove(dir / "mail3.dat"));
  EXPECT_EQ(ResolvePath(files, dir / "Mail3.dat"), dir / "Mail3.dat") << "gone again";
}

}  // namespace
}  // namespace tavik
