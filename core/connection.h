// The record of one open handle.
//
// This header stays at the bottom of the include graph: it includes plain-data headers of the core
// only (the records the connection holds), never a header of a service or of a family. A family
// keeps its per-connection state as a plain-data struct in a header of its own folder; the
// connection holds storage of that struct's size and alignment, and the family's header gives the
// struct in it (family_state below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/call_record.h"
#include "core/call_state.h"
#include "core/pmc_area.h"
#include "core/ring_records.h"

namespace kelvo::core {

struct call_context;     // an exported call in progress (errors.h)
struct program_context;  // program-memory decoding state, made by the open's upload step

// The bytes of one family's per-connection state, zeroed with the connection.
template <size_t Size, size_t Align>
struct family_storage {
  alignas(Align) unsigned char bytes[Size];
};

// The family's plain-data struct in its storage. The struct must match the storage exactly, so a
// family that grows its struct fails to build until the connection's storage grows with it.
template <class State, size_t Size, size_t Align>
State& family_state(family_storage<Size, Align>& storage) {
  static_assert(std::is_trivially_copyable_v<State> &&
                std::is_trivially_default_constructible_v<State>);
  static_assert(sizeof(State) == Size && alignof(State) == Align);
  return *std::launder(reinterpret_cast<State*>(storage.bytes));
}
template <class State, size_t Size, size_t Align>
const State& family_state(const family_storage<Size, Align>& storage) {
  static_assert(sizeof(State) == Size && alignof(State) == Align);
  return *std::launder(reinterpret_cast<const State*>(storage.bytes));
}

// One open handle's connection: everything the library knows about that CNC link. Zero-filled
// at open, owned by the handle table and used only by the handle's own thread.
struct connection {
  // Copies of the ring headers of channel codes 0x104, 0x106, 0x107, 5, 8 and 7, in that order.
  ring_descriptor ring_descriptors[ring_count];

  family_storage<16, 4> waveform;  // diagnosis::wave_cursor: the waveform data read's cursor

  // The current PMC map.
  pmc_area pmc_areas[pmc_area_limit];
  uint32_t pmc_window_offset;
  uint32_t keep_memory_address;
  uint32_t keep_memory_size;  // 0 = no keep memory
  uint32_t pmc_data_base;
  uint16_t pmc_detail_words[2];  // what the PMC detail call returns
  uint16_t keep_memory_space;
  uint16_t pmc_area_count;
  uint16_t pmc_data_space;

  uint16_t detail_words[2];     // detail number and detail data of the last failure
  family_storage<4, 2> macros;  // ncdata::macro_state: the value forms of the macro variable calls
  uint16_t current_path;        // 1..8 (0 during the first steps of the open)
  uint16_t window_space_code;   // the board's space code of the CNC's own memory, read at open
  char* program_dir_text;       // next character of the program-directory reader (one call only)
  uint32_t system_info_address;
  program_context* program;  // made by the open's upload step, freed with the connection
  uint32_t path_offset;      // (current path - 1) << 16
  uint16_t port_base;        // second platform family: the board's first I/O port
  // The transfer flags: nonzero while a DNC, download (verify, MDI) or upload transfer is open;
  // the upload flag also walks the PC-side upload's phases 1 to 3.
  uint8_t dnc_active;
  uint8_t download_active;
  uint8_t upload_active;
  family_storage<8, 2> transfers;  // programs::transfer_state: paths and routes of the transfers
  family_storage<16, 4> typed;     // programs::typed_transfer_state: typed download, data upload
  family_storage<48, 4> backup;    // programs::backup_state: the open FROM or SRAM transfer
  uint32_t* shared_slot;           // this node's two u32 flags in the shared block
  uint8_t node;                    // node number given to the open
  uint8_t held_node_flags;         // bit n: this connection holds flag n of the slot (node_flags.h)

  // Saved PMC maps: slot 0 for paths 1 to 4, slot p - 4 for loader path p.
  pmc_area saved_pmc_areas[pmc_saved_maps][pmc_area_limit];
  uint32_t saved_keep_memory_addresses[5];
  uint32_t saved_keep_memory_sizes[5];
  uint32_t saved_pmc_data_bases[5];
  uint16_t saved_keep_memory_spaces[5];
  uint16_t saved_pmc_area_counts[5];
  uint16_t saved_pmc_data_spaces[5];

  uint16_t reserved_channel;  // nonzero (the path that reserved it) while held
  uint8_t option_byte;        // CNC parameter 9968; bit 0 opens the option gate
  uint16_t session_word;       // the CNC's session word read at open
  call_context* return_point;  // the exported call in progress, none between calls
  uint8_t second_option_byte;  // CNC parameter 9985
  uint8_t servo_feedback_present;
  uint8_t table381_entry[8];  // copies of directory entries 381 and 382 {u16, u16, u32}
  uint8_t table382_entry[8];

  // Third download and upload paths.
  uint16_t third_request_code;
  uint8_t third_state;  // 0 idle, 2 open, 3 PC-side text
  uint8_t third_upload_state;
  uint8_t third_typed_request;
  uint8_t third_state_bytes[2];

  family_storage<100, 4> sampling;  // diagnosis::sampling_state: the sampling channels

  uint32_t program_search_hint;  // index in program directory table 51 of the last find

  // The program transfer area, found at open.
  uint32_t transfer_buffer_size;
  uint32_t transfer_header_address;
  uint32_t transfer_data_address;
  uint8_t transfer_segment;

  uint16_t pointer_reader_mode;  // 1 for the U/V form of the execution-pointer readers

  last_call_record last_call;  // written by the frame of every exported call
  call_state call;             // what the exported call in progress has read of the CNC's tables

  family_storage<1, 1> alarms;        // state::alarm_state
  family_storage<1036, 4> histories;  // state::history_state
  family_storage<1, 1> pmc;           // pmc::pmc_state: the PMC path switch in force
  family_storage<492, 4> pmc_params;  // pmc::param_transfer_state: the PMC parameter text
  family_storage<4, 1> servo_transfer;    // diagnosis::servo_transfer_state
  family_storage<2, 1> graphics;          // diagnosis::graphics_state: the started streams
  family_storage<1, 1> remote_diagnosis;  // diagnosis::remote_diagnosis_state
  int32_t third_download_program;
};

}  // namespace kelvo::core
