// A SHA-256 computed on a worker thread: the caller hands over pieces of
// data and goes on with its own work on them while they are hashed. The
// first 128 KB, and everything when no thread can be started, is hashed
// as it is handed over.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sha256.h"

namespace tavik {

class BackgroundSha256 {
 public:
  BackgroundSha256();
  // Waits for the worker to finish what it was given.
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  // Copies `data` for the worker; waits only while every block is in use.
  void Update(std::string_view data);
  // The digest of everything handed over, once the worker has hashed it.
  std::string HexDigest();

 private:
  struct Block {
    char* bytes = nullptr;  // a part of storage_, filled before it is read
    std::size_t size = 0;
  };

  void StartWorker();
  void Work();
  void Post();

  Sha256 digest_;
  // Every block's bytes in one allocation, made when the worker starts: its
  // pages are only taken as the blocks are first filled, and it is given
  // back in one piece, not a block at a time.
  std::unique_ptr<char[]> storage_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Block>> blocks_;  // made as they are first needed
  std::deque<Block*> free_;                     // blocks the caller may fill
  std::deque<Block*> pending_;                  // filled blocks, oldest first
  Block* filling_ = nullptr;                    // the block the caller is filling, if any
  bool hashing_ = false;                        // the worker holds a block
  bool closing_ = false;
  std::size_t handedOver_ = 0;  // hashed in place before the worker started
  bool workerTried_ = false;
  std::jthread worker_;  // last, so it starts after the rest is built
};

}  // namespace tavik
