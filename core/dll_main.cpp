// Loader hooks of the shared library: loading it attaches the process, unloading detaches it.
// A thread's end runs the thread-detach step through the thread-local slot's exit hook, which
// process_attach installs. Only libkelvo32.so has these hooks; tests call the steps directly.
#include "core/library.h"
#include "platform/platform.h"

namespace {

__attribute__((constructor)) void library_loaded_hook() {
  kelvo::core::process_attach(kelvo::platform::module_handle());
}

__attribute__((destructor)) void library_unloaded_hook() { kelvo::core::process_detach(); }

}  // namespace
