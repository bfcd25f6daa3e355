// What the transfers on which the CNC sends text through the upload ring (channel 7) share: the
// upload lock held from a start to its end, the two locks of a start, and the mark of the CNC's
// progress through the ring.
#pragma once

#include <cstdint>

#include "core/locks.h"
#include "core/ring_records.h"
#include "core/rings.h"

namespace kelvo::programs {

// The upload lock given back when the scope ends, unless kept.
class upload_lock_guard {
 public:
  upload_lock_guard() = default;
  ~upload_lock_guard() {
    if (!kept_) core::give_lock(core::upload_channel);
  }
  upload_lock_guard(const upload_lock_guard&) = delete;
  upload_lock_guard& operator=(const upload_lock_guard&) = delete;
  void keep() { kept_ = true; }

 private:
  bool kept_ = false;
};

// The upload lock, then the request lock: waiting for another thread's or process's transfer
// while holding the request lock would stall every request of the path, that transfer's end
// among them. result() is -1 when this thread holds the upload lock already, -6 when it holds
// the request lock, and nothing is held then. Both go back when the scope ends, the upload lock
// only unless kept.
class upload_locks {
 public:
  upload_locks() {
    if (core::take_lock(core::upload_channel) != 0) {
      result_ = -1;
      return;
    }
    upload_ = true;
    if (core::take_lock(core::request_channel) != 0) {
      result_ = -6;
      return;
    }
    request_ = true;
  }
  ~upload_locks() {
    if (request_) core::give_lock(core::request_channel);
    if (upload_ && !kept_) core::give_lock(core::upload_channel);
  }
  upload_locks(const upload_locks&) = delete;
  upload_locks& operator=(const upload_locks&) = delete;
  int16_t result() const { return result_; }
  // The upload lock stays with the thread past the scope (the transfer is open).
  void keep_upload() { kept_ = true; }

 private:
  bool upload_ = false;
  bool request_ = false;
  bool kept_ = false;
  int16_t result_ = 0;
};

// The upload ring's CNC index: the mark of a reader's progress (UINT32_MAX for a damaged ring).
inline uint32_t upload_cnc_index() {
  core::ring_position pos;
  if (core::read_ring_position(core::ring_id::upload, pos) != 0) return UINT32_MAX;
  return pos.cnc;
}

}  // namespace kelvo::programs
