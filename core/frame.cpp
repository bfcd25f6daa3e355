#include "core/frame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/directory.h"
#include "core/link.h"

namespace kelvo::core {
namespace {
// The innermost exported call in progress on this thread.
thread_local call_context* innermost_call = nullptr;
}  // namespace

std::string format_line(const char* format, ...) {
  char text[call_line_limit + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(n), call_line_limit));
}

void call_line::add(const char* format, ...) {
  if (length_ >= call_line_limit) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text_ + length_, sizeof text_ - length_, format, args);
  va_end(args);
  if (n > 0) length_ = std::min(call_line_limit, length_ + static_cast<std::size_t>(n));
}

void call_line::add_text(std::string_view text) {
  std::size_t n = std::min(text.size(), call_line_limit - length_);
  std::memcpy(text_ + length_, text.data(), n);
  length_ += n;
  text_[length_] = '\0';
}

call_scope::call_scope(connection* c) {
  context_.conn = c;
  context_.outer = c->return_point;
  context_.enclosing = innermost_call;
  if (context_.outer == nullptr) begin_call_reads(*c);  // an export called by a worker keeps it
  c->return_point = &context_;
  innermost_call = &context_;
}

void call_scope::restore() {
  if (restored_) return;
  restored_ = true;
  context_.conn->return_point = context_.outer;
  if (context_.outer == nullptr) end_call_reads(*context_.conn);
  innermost_call = context_.enclosing;
  // A call made by a worker of another export may have made another connection current.
  if (context_.enclosing != nullptr) set_current_connection(context_.enclosing->conn);
}

void call_scope::finish(const call_name& call, int16_t result) {
  restore();
  connection* c = context_.conn;
  c->last_call.result = result;
  std::strncpy(c->last_call.name, call.name, sizeof c->last_call.name - 1);
  c->last_call.name[sizeof c->last_call.name - 1] = '\0';
  c->last_call.program_number = call.program_number;
}

int16_t frame_link_check() { return check_link(); }

int16_t check_option_flag() {
  connection* c = current_connection();
  return c != nullptr && (c->option_byte & 1) != 0 ? 0 : 6;
}

int16_t check_handle_and_link(uint16_t handle) {
  int16_t rc = check_handle(handle);
  return rc != 0 ? rc : frame_link_check();
}

int16_t check_call_entry(uint16_t handle) {
  int16_t rc = check_handle_and_link(handle);
  return rc != 0 ? rc : check_option_flag();
}

int16_t check_link_entry() { return frame_link_check(); }

int16_t check_link_after(int16_t result) {
  int16_t rc = frame_link_check();
  return rc != 0 ? rc : result;
}

int16_t check_link_exit(int16_t result) { return check_link_after(result); }

}  // namespace kelvo::core
