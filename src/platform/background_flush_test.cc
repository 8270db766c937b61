#include "platform/background_flush.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/posix_file_system.h"
#include "temp_dir.h"

namespace tavik {
namespace {

using testing::ReadFile;
using testing::TempDir;

constexpr std::uint64_t kMegabyte = 1 << 20;

// Files large enough to be flushed while they are written come out whole,
// through every way a file is written.
TEST(BackgroundFlush, LargeFilesComeOutWhole) {
  TempDir dir;
  PosixFileSystem files;
  const std::string block(kMegabyte, 'b');
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += block;

  auto replacement = files.BeginReplace(dir / "replaced.txt");
  ASSERT_TRUE(replacement);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(replacement->Append(block));
  ASSERT_TRUE(replacement->Commit());
  EXPECT_EQ(ReadFile(dir / "replaced.txt"), expected);

  auto updated = files.CreateForUpdate(dir / "updated.txt");
  ASSERT_TRUE(updated);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(updated->WriteAt(i * kMegabyte, block));
  ASSERT_TRUE(updated->Sync());
  // Written again after a flush, and flushed again.
  ASSERT_TRUE(updated->WriteAt(20 * kMegabyte, expected.substr(0, 10 * kMegabyte)));
  ASSERT_TRUE(updated->Sync());
  EXPECT_EQ(ReadFile(dir / "updated.txt"), expected + expected.substr(0, 10 * kMegabyte));

  // Abandoned while a flush may be running: no temporary file is left.
  auto abandoned = files.BeginReplace(dir / "abandoned.txt");
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(abandoned->Append(block));
  abandoned.reset();
  EXPECT_FALSE(std::filesystem::exists(dir / "abandoned.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// A whole flush asked for covers what was written before it, and only
// that: anything written after it leaves the caller's own fsync to do.
TEST(BackgroundFlush, AWholeFlushCoversWhatCameBeforeIt) {
  TempDir dir;
  const int fd = ::open((dir / "f.txt").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  {
    BackgroundFlush flush(fd);
    EXPECT_TRUE(flush.Stop());
    EXPECT_FALSE(flush.FlushedAll()) << "nothing asked";
    flush.Written(10);
    flush.FlushAll();
    EXPECT_TRUE(flush.Stop());
    EXPECT_TRUE(flush.FlushedAll());
    flush.FlushAll();
    flush.Written(10);
    EXPECT_TRUE(flush.Stop());
    EXPECT_FALSE(flush.FlushedAll()) << "written after it";
    flush.Written(10);
    EXPECT_TRUE(flush.Stop());
    EXPECT_FALSE(flush.FlushedAll()) << "no whole flush since";
    flush.FlushAll();
    flush.Changed();  // a truncation, say
    EXPECT_TRUE(flush.Stop());
    EXPECT_FALSE(flush.FlushedAll()) << "changed after it";
  }
  ::close(fd);
}

// A flush that fails on the worker is reported by Stop, since the caller's
// own fsync would not see that failure again. A pipe cannot be flushed.
TEST(BackgroundFlush, ReportsAFailedFlush) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  {
    BackgroundFlush flush(pipe[0]);
    EXPECT_TRUE(flush.Stop());  // nothing was asked of it
    // A flush asked for just before Stop may be skipped (the caller flushes
    // then anyway), so ask until the worker has had its turn.
    bool stopped = true;
    for (int tries = 0; tries < 1000 && stopped; ++tries) {
      flush.Written(8 * kMegabyte);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stopped = flush.Stop();
    }
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(flush.Stop());  // and it stays failed
  }
  ::close(pipe[0]);
  ::close(pipe[1]);
}

}  // namespace
}  // namespace tavik
