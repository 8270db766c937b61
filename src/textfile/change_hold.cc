/*
 * Budget taken by Hold is never given back, and Begin runs its callback once, keeping the outcome.
 */
#include "textfile/change_hold.h"

namespace tavik {

bool ChangeHold::Hold(std::size_t bytes) {
  if (!Holding() || bytes > left_) return false;
  left_ -= bytes;
  return true;
}

bool ChangeHold::Begin() {
  if (Holding()) {
    failure_ = begin_();
    state_ = failure_.Ok() ? State::kBegun : State::kFailed;
  }
  return state_ == State::kBegun;
}

}  // namespace tavik
