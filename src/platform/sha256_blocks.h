// The SHA-256 compression of whole 64-byte blocks with the processor's SHA
// instructions, where it has them. The state stays in registers from one
// block to the next, which makes it about an eighth faster than Nettle's
// use of the same instructions, one call per block.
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
