// Keep memory, area information, title, raw memory and detail codes of the PMC.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/memory_items.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "pmc/pmc_frame.h"

namespace kelvo::pmc {
namespace {

// ----- keep memory -----

int16_t read_keep_size(uint16_t handle, uint32_t* size) {
  return pmc_worker(handle, [&]() -> int16_t {
    const core::connection* c = core::current_connection();
    if (c->keep_memory_size == 0) return 6;
    *size = c->keep_memory_size;
    return 0;
  });
}

// One byte access per keep-memory byte, at consecutive addresses.
int16_t read_keep_memory(uint32_t start, void* data, uint32_t length) {
  keep_memory_run run{};
  if (const int16_t rc = check_keep_memory_range(start, length, run); rc != 0) return rc;
  auto* out = static_cast<uint8_t*>(data);
  for (uint32_t i = 0; i < length; ++i) out[i] = core::bus_read_byte(run.space, run.address + i);
  return 0;
}

int16_t write_keep_memory(uint32_t start, const void* data, uint32_t length) {
  keep_memory_run run{};
  if (const int16_t rc = check_keep_memory_range(start, length, run); rc != 0) return rc;
  const auto* in = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < length; ++i) core::bus_write_byte(run.space, run.address + i, in[i]);
  return 0;
}

int16_t read_keep(uint16_t handle, uint32_t start, void* data, uint32_t length) {
  return pmc_worker(handle, [&] { return read_keep_memory(start, data, length); });
}

int16_t write_keep(uint16_t handle, uint32_t start, const void* data, uint32_t length) {
  return pmc_worker(handle, [&] { return write_keep_memory(start, data, length); });
}

// ----- area information -----

int16_t read_area_info(uint16_t handle, int16_t type, kv_pmc_area_info* info) {
  // read_pmc_area_info carries the path switch and the present check of the frame.
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  return core::check_link_after(read_pmc_area_info(type, info));
}

// ----- title -----

// The title block's fields: where each lies in the block, its bytes, and its place in the
// caller's record.
struct title_field {
  uint16_t source;
  uint16_t bytes;
  uint16_t place;
};
constexpr title_field title_fields[] = {
    {2, 32, offsetof(kv_pmc_title, field1)},   {34, 32, offsetof(kv_pmc_title, field2)},
    {66, 32, offsetof(kv_pmc_title, field3)},  {98, 4, offsetof(kv_pmc_title, field4)},
    {102, 2, offsetof(kv_pmc_title, field5)},  {104, 32, offsetof(kv_pmc_title, field6)},
    {136, 16, offsetof(kv_pmc_title, field7)}, {152, 32, offsetof(kv_pmc_title, field8)},
    {184, 32, offsetof(kv_pmc_title, field9)}, {216, 32, offsetof(kv_pmc_title, field10)},
};
static_assert(sizeof(kv_pmc_title) == 380);

constexpr uint16_t title_not_ready = 1;
constexpr uint16_t title_invalid = 2;

// 13 while the PMC has not made the title ready, 5 while it marks it invalid, else 0.
int16_t title_status_code(uint16_t status) {
  if (status == title_not_ready) return 13;
  if (status == title_invalid) return 5;
  return 0;
}

int16_t read_title_block(kv_pmc_title* title) {
  if (core::pmc_directory_entry_present(core::pmc_entry::title) != 0) return -7;
  const uint32_t entry = core::pmc_directory_entry_address(core::pmc_entry::title);
  const uint16_t space = static_cast<uint16_t>(core::read_pmc_window_sized(2, entry + 2));
  const uint32_t block = core::read_pmc_window_long(entry + 4);
  std::memset(title, 0, sizeof *title);
  // The block's place, as the window or another space, is looked up once for the whole copy.
  const bool in_window = space == core::window_space_code();
  auto byte_at = [&](uint32_t offset) {
    return in_window ? core::read_window_raw_byte(block + offset)
                     : core::bus_read_byte(space, block + offset);
  };
  auto status = [&] {
    return in_window ? core::read_window_raw_word(block) : core::bus_read_word(space, block);
  };
  if (const int16_t rc = title_status_code(status()); rc != 0) return rc;
  kv_pmc_title copy{};
  auto* out = reinterpret_cast<uint8_t*>(&copy);
  for (const title_field& f : title_fields)
    for (uint16_t i = 0; i < f.bytes; ++i) out[f.place + i] = byte_at(f.source + i);
  // The PMC may have started to rewrite the block meanwhile: a title that is no longer ready or
  // valid is not handed out half copied.
  if (const int16_t rc = title_status_code(status()); rc != 0) return rc;
  *title = copy;
  return 0;
}

int16_t read_title(uint16_t handle, kv_pmc_title* title) {
  return pmc_worker(handle, [&] { return read_title_block(title); });
}

// ----- raw memory -----

constexpr uint16_t pmc_memory_space = KV_SPACE_PMC_MEMORY;

int16_t read_raw(uint16_t handle, int16_t type, int32_t address, int32_t count, void* buffer) {
  return core::read_bus_memory(handle, type, pmc_memory_space, static_cast<uint32_t>(address),
                               count, buffer);
}

int16_t write_raw(uint16_t handle, int16_t type, int32_t address, int32_t count,
                  const void* buffer) {
  return core::write_bus_memory(handle, type, pmc_memory_space, static_cast<uint32_t>(address),
                                count, buffer);
}

// ----- detail codes -----

int16_t read_detail(uint16_t handle, kv_pmc_detail_error* detail) {
  return pmc_worker(handle, [&] {
    *detail = pmc_detail();
    return 0;
  });
}

}  // namespace
}  // namespace kelvo::pmc

using namespace kelvo::pmc;

#define KELVO_EXPORTS_HERE_pmc_memory KELVO_PP_PROBE
#include "core/call_exports.h"
#include "pmc/calls.def"
