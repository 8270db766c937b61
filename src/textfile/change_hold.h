// Holds back the first in-place change to the files of one change until the
// change may begin (its journal is on disk), while their new bytes wait in
// memory, up to a budget shared by all of them. What comes before the first
// write (reading a datafile, checking it, staging other files) then goes on
// while the journal is flushed, instead of waiting for it.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/status.h"

namespace tavik {

class ChangeHold {
 public:
  // `begin` waits until the change may begin, or says why it cannot.
  ChangeHold(std::function<Status()> begin, std::size_t budget)
      : begin_(std::move(begin)), left_(budget) {}

  // Takes `bytes` of the budget for bytes held back; false once the change
  // has begun (or could not), or when they do not fit: the caller then
  // begins the change.
  bool Hold(std::size_t bytes);
  // Whether the change is still waiting to begin.
  bool Holding() const { return state_ == State::kHolding; }
  // Waits, the first time, until the change may begin; false, for good,
  // when it cannot.
  bool Begin();
  // Why the change could not begin; done while it could or has not tried.
  const Status& Failure() const { return failure_; }

 private:
  enum class State { kHolding, kBegun, kFailed };

  std::function<Status()> begin_;
  std::size_t left_;
  State state_ = State::kHolding;
  Status failure_;
};

}  // namespace tavik
