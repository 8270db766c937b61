// Random bytes from the operating system, for identities that must differ
// between machines that know nothing of each other.
#pragma once

#include <cstddef>
#include <string>

namespace tavik {

// `bytes` random bytes as lower-case hexadecimal; empty when the system
// gives none.
std::string RandomHex(std::size_t bytes);

}  // namespace tavik
