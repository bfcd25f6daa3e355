// The exported PMC range calls.
#include "core/frame.h"
#include "core/pmc_window.h"
#include "kelvo32.h"

using kelvo::core::frame;

extern "C" KV_API int16_t KV_CALL pmc_rdpmcrng(uint16_t handle, int16_t address_type,
                                               int16_t data_type, uint16_t first, uint16_t last,
                                               uint16_t length, void* record) {
  return frame(
      "pmc_rdpmcrng", handle,
      [&] {
        return kelvo::core::read_pmc_range(handle, address_type, data_type, first, last, length,
                                           record);
      },
      address_type, data_type, first, last, length, static_cast<const void*>(record));
}

extern "C" KV_API int16_t KV_CALL pmc_wrpmcrng(uint16_t handle, uint16_t length,
                                               const void* record) {
  return frame(
      "pmc_wrpmcrng", handle, [&] { return kelvo::core::write_pmc_range(handle, length, record); },
      length, record);
}
