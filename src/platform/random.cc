/*
 * Reads random bytes from /dev/urandom and turns them into hexadecimal, giving either all 2 *
 * bytes digits or an empty string, never a shortened one.
 */
#include "platform/random.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavik {

std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::read(fd, buffer.data() + got, bytes - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < bytes) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes * 2);
  for (const unsigned char byte : buffer) {
    // The high half comes first: 0xa7 gives a, then 7.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace tavik
