#include "platform/name_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix_file_system.h"
#include "temp_dir.h"

namespace tavik {
namespace {

TEST(ResolvePath, FindsNamesWithoutRegardToLetterCase) {
  testing::TempDir dir;
  PosixFileSystem files;
  testing::WriteFile(dir / "BAR.TXT", "");
  testing::WriteFile(dir / "Garden.txt", "");
  testing::WriteFile(dir / "garden.TXT", "");
  testing::WriteFile(dir / "mail3.dat", "");
  testing::WriteFile(dir / "MAIL3.DAT", "");

  EXPECT_EQ(ResolvePath(files, dir / "bar.txt"), dir / "BAR.TXT");
  EXPECT_EQ(ResolvePath(files, dir / "mail3.dat"), dir / "mail3.dat") << "the exact name wins";
  EXPECT_EQ(ResolvePath(files, dir / "garden.txt"), dir / "Garden.txt")
      << "the first in byte order";
  EXPECT_EQ(ResolvePath(files, dir / "dirt.txt"), dir / "dirt.txt") << "a new file's own name";
  EXPECT_EQ(ResolvePath(files, dir / "Mail3.dat"), dir / "MAIL3.DAT");

  // Something other than a file under a spelling of the name is that name,
  // as under the exact name: a new file is not made beside it.
  std::filesystem::create_directory(dir / "LOGNOW.TXT");
  testing::WriteFile(dir / "LogNow.txt", "");
  EXPECT_EQ(ResolvePath(files, dir / "lognow.txt"), dir / "LOGNOW.TXT");
  std::filesystem::create_directory(dir / "Dirt.txt");
  EXPECT_EQ(ResolvePath(files, dir / "dirt.TXT"), dir / "Dirt.txt");
}

TEST(ResolvePath, WorksInTheWorkingDirectory) {
  PosixFileSystem files;
  EXPECT_EQ(ResolvePath(files, "no-such-file-here"), "no-such-file-here");
}

}  // namespace
}  // namespace tavik
