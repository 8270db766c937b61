// The SHA-256 compression of whole 64-byte blocks with the processor's SHA
// instructions, where it has them: several times the speed of the plain
// rounds, and faster than a library that calls its compression once per
// block, since the state stays in registers from one block to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavik {

using Sha256State = std::array<std::uint32_t, 8>;

// True when this processor can run HashBlocksWithShaInstructions.
bool HasShaInstructions();

// Runs `count` 64-byte blocks from `blocks` through the compression,
// updating `state`. Only where HasShaInstructions() says so.
void HashBlocksWithShaInstructions(Sha256State& state, const unsigned char* blocks,
                                   std::size_t count);

}  // namespace tavik
