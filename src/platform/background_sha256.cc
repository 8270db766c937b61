#include "platform/background_sha256.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace tavik {
namespace {

// Up to 2 MB in blocks: with less, the caller and the worker keep waiting
// for each other, and every wait costs a sleep and a wake-up. The blocks are
// small because a block is made only when none is free: while the worker
// keeps up, a few are made, and the pages of each are first touched, one
// page fault at a time, by the caller.
constexpr std::size_t kBlockCount = 32;
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
// Up to this much is hashed on the caller's thread: for the few kilobytes
// of most datafiles, starting a thread and its blocks costs more than it saves.
constexpr std::size_t kHashedInPlace = std::size_t{128} * 1024;

}  // namespace

BackgroundSha256::BackgroundSha256() = default;

void BackgroundSha256::StartWorker() {
  blocks_.reserve(kBlockCount);
  storage_ = std::make_unique_for_overwrite<char[]>(kBlockCount * kBlockSize);
  try {
    worker_ = std::jthread([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: Update goes on hashing on the caller's thread.
  }
}

BackgroundSha256::~BackgroundSha256() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
}

void BackgroundSha256::Update(std::string_view data) {
  if (!workerTried_) {
    if (data.size() <= kHashedInPlace - handedOver_) {
      handedOver_ += data.size();
      digest_.Update(data);
      return;
    }
    workerTried_ = true;
    StartWorker();
  }
  if (!worker_.joinable()) {
    digest_.Update(data);
    return;
  }
  while (!data.empty()) {
    if (!filling_) {
      std::unique_lock lock(mutex_);
      // A block is made only when none is free: while the worker keeps up,
      // a few suffice, and each new one costs its pages.
      if (free_.empty() && blocks_.size() < kBlockCount) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->bytes = storage_.get() + (blocks_.size() - 1) * kBlockSize;
        free_.push_back(blocks_.back().get());
      }
      changed_.wait(lock, [this] { return !free_.empty(); });
      filling_ = free_.front();
      free_.pop_front();
      filling_->size = 0;
    }
    const std::size_t n = std::min(data.size(), kBlockSize - filling_->size);
    std::memcpy(filling_->bytes + filling_->size, data.data(), n);
    filling_->size += n;
    data.remove_prefix(n);
    if (filling_->size == kBlockSize) Post();
  }
}

std::string BackgroundSha256::HexDigest() {
  if (filling_) Post();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_.empty() && !hashing_; });
  return digest_.HexDigest();
}

void BackgroundSha256::Post() {
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(filling_);
  }
  filling_ = nullptr;
  changed_.notify_all();
}

void BackgroundSha256::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || closing_; });
    if (pending_.empty()) return;
    Block* block = pending_.front();
    pending_.pop_front();
    hashing_ = true;
    lock.unlock();
    digest_.Update({block->bytes, block->size});
    lock.lock();
    hashing_ = false;
    free_.push_back(block);
    changed_.notify_all();
  }
}

}  // namespace tavik
