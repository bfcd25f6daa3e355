// Loader hooks of the shared library: loading it attaches the process, unloading detaches it.
// Only the shared library has these hooks; tests call the steps directly.
#include "core/library.h"
#include "platform/platform.h"

#if defined(_WIN32)

// The DLL's entry point. A thread's end runs the thread-detach step through the thread-local
// slot's exit hook, which process_attach installs.
namespace {
constexpr uint32_t process_detaching = 0;
constexpr uint32_t process_attaching = 1;
constexpr uint32_t thread_detaching = 3;
}  // namespace

extern "C" int __stdcall DllMain(void* /*module*/, uint32_t reason, void* /*reserved*/) {
  switch (reason) {
    case process_attaching:
      kelvo::platform::deliver_thread_exits_from_entry_point();
      return kelvo::core::process_attach(kelvo::platform::module_handle());
    case thread_detaching:
      kelvo::platform::run_thread_exit_hooks();
      return 1;
    case process_detaching:
      kelvo::core::process_detach();
      return 1;
    default:  // thread attach: nothing to do
      return 1;
  }
}

#else

// A thread's end runs the thread-detach step through the thread-local slot's exit hook, which
// process_attach installs.
namespace {

__attribute__((constructor)) void library_loaded_hook() {
  kelvo::core::process_attach(kelvo::platform::module_handle());
}

__attribute__((destructor)) void library_unloaded_hook() { kelvo::core::process_detach(); }

}  // namespace

#endif
