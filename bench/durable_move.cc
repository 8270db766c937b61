// The baseline the benchmarks compare Tavik with: a durable move of files
// into a directory, each byte read once and written once, every new file
// and the directory flushed, then the sources deleted and their
// directories flushed, so that the move survives a power cut.
//
//   tavik-bench-move DIR FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

bool Fail(const std::string& what) {
  std::perror(what.c_str());
  return false;
}

bool FlushDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(dir);
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed || Fail(dir);
}

bool CopyAndFlush(const std::string& from, const std::string& to, std::vector<char>& buffer) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(from);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return Fail(to);
  }
  bool done = true;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got <= 0) {
      done = got == 0 || Fail(from);
      break;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = ::write(out, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0) return Fail(to);
      put += wrote;
    }
  }
  done = done && (::fsync(out) == 0 || Fail(to));
  ::close(in);
  ::close(out);
  return done;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR FILE...\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<char> buffer(1 << 20);
  std::set<std::string> sourceDirs;
  for (int i = 2; i < argc; ++i) {
    if (!CopyAndFlush(argv[i], dir + "/" + NameOf(argv[i]), buffer)) return 1;
    sourceDirs.insert(DirectoryOf(argv[i]));
  }
  if (!FlushDirectory(dir)) return 1;
  for (int i = 2; i < argc; ++i) {
    if (::unlink(argv[i]) != 0) {
      Fail(argv[i]);
      return 1;
    }
  }
  for (const std::string& source : sourceDirs) {
    if (!FlushDirectory(source)) return 1;
  }
  return 0;
}
