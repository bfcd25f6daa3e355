// Library start and stop: the process-wide state built when a process loads the library, the
// thread-exit step and the tear-down when it unloads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace kelvo::core {

constexpr const char* shared_block_name = "TorvaPxcSharedData";
constexpr std::size_t shared_block_size = 256;  // 32 node slots of two u32 flags
constexpr const char* device_name = "\\\\.\\ZADOZI";

// Builds the process-wide state: 1 on success, 0 when a step failed. A failed attach shows its
// message, releases what it had made and leaves the library unloaded: every call then answers
// -8, since no handle can be opened. Attaching a loaded library changes nothing and answers 1.
int process_attach(uint32_t module_handle);
// A thread ends: frees the handles it opened and its thread block.
void thread_detach();
// Releases the lock handles, the device, every connection, the shared block and the
// thread-local slot. Closes only what exists, so it may run after a failed attach too.
void process_detach();

bool library_loaded();
// The thread-local slot of the thread blocks; tls_none when not allocated.
uint32_t thread_slot();
// The attributes of the objects shared with other processes; null when not attached.
const platform::SecurityAttributes* shared_object_attributes();
// Node n's two u32 flags in the shared block; null when the block is not mapped or n > 31.
uint32_t* shared_node_slot(uint32_t node);

}  // namespace kelvo::core
