// Messages to the CNC: cnc_sendmessage and cnc_clrmsgbuff (requests), and the option message
// that the operator answers, cnc_dispoptmsg and cnc_optmsgans (an area of the path window and
// one request).
#include <cstring>

#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::state {
namespace {

constexpr uint16_t send_message_request = 629;
constexpr uint16_t clear_messages_request = 630;
constexpr uint16_t option_message_request = 759;
constexpr uint32_t message_limit = 80;

// The option message area, path-relative window offsets.
constexpr uint32_t option_flag = 0xc3140;  // 1 from the request until the CNC has the answer
constexpr uint32_t option_answer = 0xc3142;
constexpr uint32_t option_length = 0xc3144;
constexpr uint32_t option_text = 0xc3146;
constexpr uint32_t option_text_limit = KV_OPTMSG_TEXT;

// One request {code, 0, 0, argument 3} with the data, posted under the request lock.
int16_t post_request(uint16_t code, uint16_t argument3, const void* data, uint32_t n) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  uint32_t slot = 0;
  if (const int16_t rc = core::current_request_slot(slot); rc != 0) return rc;
  core::fill_request_12(slot, code, 0, 0, argument3, data, n);
  return core::post_and_wait(code, false);
}

int16_t send_message(const char* text) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const uint32_t n = static_cast<uint32_t>(strnlen(text, message_limit));
  const int16_t result = post_request(send_message_request, 0, text, n);
  return core::check_link_exit(result);
}

int16_t clear_messages(int16_t kind) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const int16_t result =
      post_request(clear_messages_request, static_cast<uint16_t>(kind), nullptr, 0);
  return core::check_link_exit(result);
}

int16_t show_option_message(uint16_t handle, const char* text) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // The flag is tested and set under the path's option message lock: two callers cannot both
  // find it clear and lose one message to the other.
  core::path_lock lock(core::option_message_lock);
  if (!lock.held()) return -6;
  if (core::read_window_word(option_flag) == 1) return -1;
  char blanks[option_text_limit];
  uint32_t n = option_text_limit;
  if (text == nullptr) {
    std::memset(blanks, ' ', sizeof blanks);
    text = blanks;
  } else {
    n = static_cast<uint32_t>(strnlen(text, option_text_limit));
  }
  core::write_window_word(option_flag, 1);
  core::write_window_word(option_answer, 0);
  for (uint32_t i = 0; i < n; ++i)
    core::write_window_byte(option_text + i, static_cast<uint8_t>(text[i]));
  core::write_window_word(option_length, static_cast<uint16_t>(n));
  const int16_t result = core::send_command(option_message_request, 0, 0, 0, true, false);
  if (result != 0) core::write_window_word(option_flag, 0);
  return core::check_link_after(result);
}

int16_t option_message_answer(uint16_t handle, int16_t* answer) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (core::read_window_word(option_flag) == 1) return -1;
  *answer = static_cast<int16_t>(core::read_window_word(option_answer));
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::frame;
using kelvo::core::nullable;
using kelvo::core::text;

#define KELVO_EXPORTS_HERE_cnc_messages KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
