// The host services the library is written against, named for what they do. The library's own
// code reaches the operating system only through this header; platform/posix/ implements it on
// Linux, platform/win32/ on Windows. Every service that a start-up step or a test needs to see
// fail has a fault hook (inject_fault), and the clock, the registry, the folders and the version
// are replaceable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::platform {

// ---------------------------------------------------------------------------------------------
// Fault injection: a test arms a fault, the next use of that service fails with the given
// last-error code (once, or `count` times), then the fault disarms itself.
enum class Fault {
  SecurityDescriptor,  // initialising the security descriptor of the shared objects
  SecurityDacl,        // giving it its access list
  TlsAlloc,            // allocating the thread-local slot
  CreateMapping,       // creating or opening a named shared-memory block
  MapView,             // mapping its view
  CreateMutex,         // creating a named mutex
  OpenMutex,           // opening the existing object under a mutex's name (another account's)
  OpenDevice,          // opening a device
  FileRead,            // reading an open File (read_at, read_up_to)
  FileWrite,           // writing an open File (write_at)
  Count
};
void inject_fault(Fault fault, uint32_t error_code, int count = 1);
void clear_faults();
// True (and consumes one arming) when the fault is armed; sets the last error.
bool take_fault(Fault fault);

// The calling thread's last error code, as the failing service set it.
uint32_t last_error();
void set_last_error(uint32_t code);

// ---------------------------------------------------------------------------------------------
// Registry values (DWORDs). On Linux each known value comes from an environment variable; tests
// set values in process, which take precedence (and can mark a value as missing).
enum class Hive { LocalMachine, CurrentUser };
// False when the key or the value is missing.
bool read_registry_dword(Hive hive, std::string_view key, std::string_view value, uint32_t& out);
void set_registry_dword(Hive hive, std::string_view key, std::string_view value, uint32_t data);
void remove_registry_value(Hive hive, std::string_view key, std::string_view value);
void reset_registry();  // forget every in-process value; the environment applies again

// ---------------------------------------------------------------------------------------------
// Well-known folders, each mapped to a Linux directory by a setting (README: "Folders").
enum class Folder { CommonAppData, Windows, Application, System, DriveDRoot };
// False when the folder is not known on this host.
bool well_known_folder(Folder folder, std::string& out);
void set_folder(Folder folder, std::string path);  // tests; empty path = not known
void reset_folders();
// Joins a folder and a name with the host's separator.
std::string join_path(std::string_view folder, std::string_view name);
// Creates the directory; an existing one is fine.
bool create_directory(const std::string& path);
// Lets every user of the machine create, read and write files in the folder.
bool open_folder_to_users(const std::string& path);
// Longest path the library builds (the buffer of the original platform).
constexpr std::size_t max_path = 260;

// ---------------------------------------------------------------------------------------------
// Profile files: text files of "[section]" lines, each followed by its "key=value" lines. The
// value of `key` in `section` of the file at `path`, cut to profile_value_max characters, or
// `fallback` (cut the same way) when the file cannot be read or has no such section or key.
// Section and key names compare without regard to case; blanks around names and values are
// dropped, and so is one pair of matching quotes around a value; lines starting with ';' are
// comments; the first matching section and key count. The reads go through a replaceable reader
// so that tests can count them.
constexpr std::size_t profile_value_max = 127;
std::string read_profile_string(const std::string& path, std::string_view section,
                                std::string_view key, std::string_view fallback);

class ProfileReader {
 public:
  virtual ~ProfileReader() = default;
  virtual std::string read(const std::string& path, std::string_view section, std::string_view key,
                           std::string_view fallback) = 0;
};
void set_profile_reader(ProfileReader* reader);  // nullptr restores the host's reader

// A reader that answers from the host's files and counts its reads. Safe from several threads.
class CountingProfileReader : public ProfileReader {
 public:
  std::string read(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view fallback) override;
  uint64_t reads() const { return reads_.load(); }

 private:
  std::atomic<uint64_t> reads_{0};
};

// ---------------------------------------------------------------------------------------------
// Version query: platform id 2 is the NT family, whose transports the library uses.
struct OsVersion {
  uint32_t major = 6;
  uint32_t minor = 1;
  uint32_t platform_id = 2;
};
constexpr uint32_t platform_nt = 2;
constexpr uint32_t platform_9x = 1;
OsVersion query_os_version();
void set_os_version(const OsVersion& version);  // tests
void reset_os_version();

// ---------------------------------------------------------------------------------------------
// Files with byte-range locks. Locks serialise both threads and processes (each open file is its
// own lock owner).
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Creates the file only if it does not exist; false when it exists or cannot be made.
  bool create_new(const std::string& path);
  // Opens an existing regular file for reading and writing; a symbolic link is not followed.
  bool open_existing(const std::string& path);
  // A caller's file, the path used as given (links followed). open_for_reading opens an existing
  // regular file to read only, letting others read it too but not write it; create_new_exclusive
  // creates a new file (false when the name exists) to write, letting others only read it. On
  // Linux the sharing holds between opens of these two forms (whole-file advisory locks).
  bool open_for_reading(const std::string& path);
  bool create_new_exclusive(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  void close();

  bool read_at(uint64_t offset, void* data, std::size_t size);
  // Reads up to `size` bytes at `offset`: the count read (fewer only at the end of the file),
  // -1 on an error.
  int64_t read_up_to(uint64_t offset, void* data, std::size_t size);
  bool write_at(uint64_t offset, const void* data, std::size_t size);
  bool set_size(uint64_t size);
  uint64_t size() const;
  // Locks [offset, offset + length) for writing, waiting up to about ten seconds.
  bool lock_range(uint64_t offset, uint64_t length);
  bool unlock_range(uint64_t offset, uint64_t length);

 private:
  int fd_ = -1;
};
// How long lock_range waits for a range that another open file holds (real time; default
// 10000 ms). Tests set 0 to see a held lock refused at once.
void set_file_lock_wait_ms(uint32_t ms);

// ---------------------------------------------------------------------------------------------
// Time, identity and clocks.
struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime local_time();
uint32_t module_handle();      // the library's own module handle
uint32_t current_thread_id();  // never 0

// Sleeping and the millisecond tick go through a replaceable clock so that tests run on a fake
// one and no test waits out a real poll.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t tick_ms() = 0;
  virtual void sleep_ms(uint32_t ms) = 0;
  // The high-resolution performance counter: its ticks per second, 0 when the machine has
  // none, and its reading.
  virtual uint64_t counter_frequency() { return 0; }
  virtual uint64_t counter_ticks() { return 0; }
};
Clock& clock();
void set_clock(Clock* clock);  // nullptr restores the real clock
inline void sleep_ms(uint32_t ms) { clock().sleep_ms(ms); }
inline uint32_t tick_ms() { return clock().tick_ms(); }
inline uint64_t counter_frequency() { return clock().counter_frequency(); }
inline uint64_t counter_ticks() { return clock().counter_ticks(); }

// A clock that never sleeps: sleeping advances its time. Safe to use from several threads.
class FakeClock : public Clock {
 public:
  uint32_t tick_ms() override;
  void sleep_ms(uint32_t ms) override;
  void advance(uint32_t ms);
  uint64_t slept_ms() const;  // total of all sleeps
  // The performance counter: none until set; each reading advances it by `step` ticks, so that
  // a wait spinning on it ends. tick_step likewise advances the tick on each reading (0: not).
  uint64_t counter_frequency() override;
  uint64_t counter_ticks() override;
  void set_counter(uint64_t frequency, uint64_t step);
  void set_tick_step(uint32_t ms);
  uint64_t counter_reads() const;

 private:
  struct State;
  std::shared_ptr<State> state_ = make_state();
  static std::shared_ptr<State> make_state();
};

// ---------------------------------------------------------------------------------------------
// The process heap. Tests make allocations fail: the n-th next allocation (0 = the next one)
// and, with count, that many in a row.
void* heap_alloc_zeroed(std::size_t size);
void heap_free(void* block);
void fail_heap_allocation(int after = 0, int count = 1);
void reset_heap_faults();

// The process heap as an allocator, for the library's working buffers: a failed allocation (an
// injected one too) throws std::bad_alloc, which the frame of the exported call answers with -1.
template <class T>
struct heap_allocator {
  using value_type = T;
  heap_allocator() = default;
  template <class U>
  heap_allocator(const heap_allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = heap_alloc_zeroed(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { heap_free(block); }
  friend bool operator==(const heap_allocator&, const heap_allocator&) { return true; }
};
template <class T>
using heap_vector = std::vector<T, heap_allocator<T>>;

// ---------------------------------------------------------------------------------------------
// Message boxes: the message sink writes to standard error and keeps a record tests can read.
void show_message(std::string_view text);
std::vector<std::string> shown_messages();
void clear_shown_messages();

// ---------------------------------------------------------------------------------------------
// Thread-local slot with a thread-exit hook, and the critical section.
constexpr uint32_t tls_none = 0xffffffffu;
// Allocates a slot; on_exit runs with the slot's value when a thread with a non-null value ends.
uint32_t tls_alloc(void (*on_exit)(void* value));
void* tls_get(uint32_t slot);
void tls_set(uint32_t slot, void* value);
void tls_free(uint32_t slot);

#if defined(_WIN32)
// Windows: the DLL's entry point delivers thread ends (thread detach) by running the slots' exit
// hooks itself and says so at process attach; until then, and in programs that link the
// library statically, the image's own thread-exit callback runs them.
void deliver_thread_exits_from_entry_point();
void run_thread_exit_hooks();
#endif

class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void enter();  // recursive for the owning thread
  void leave();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Named objects shared by every process on the machine. Their names live in one namespace per
// machine; KELVO_OBJECT_PREFIX (or set_object_prefix) puts a prefix before every name so that
// independent test runs do not meet.
void set_object_prefix(std::string prefix);
std::string object_prefix();

// Access rule of the shared objects: every local user may use them (read and write the block,
// wait on and release the mutexes); nobody gains the right to change their permissions.
struct SecurityAttributes {
  bool initialised = false;
  bool dacl_set = false;
  bool inheritable = true;
};
bool init_security_descriptor(SecurityAttributes& sa);
bool set_security_dacl(SecurityAttributes& sa);

class SharedMapping {
 public:
  virtual ~SharedMapping() = default;
  virtual uint8_t* view() = 0;  // null until map_view succeeded
  virtual bool map_view() = 0;
  virtual void unmap_view() = 0;
  virtual bool created_new() const = 0;
};
// Creates or opens the named block of `size` bytes; null on failure. A block lives as long as a
// process has it open (until its SharedMapping goes, or the process ends, however it ends): an
// open that finds no process having it open gets zeros and created_new() true.
std::unique_ptr<SharedMapping> create_or_open_mapping(const std::string& name, std::size_t size,
                                                      const SecurityAttributes* sa);
// Removes the name of a block from the machine (the simulator's clean stop; tests).
void remove_mapping_name(const std::string& name);

class NamedMutex {
 public:
  virtual ~NamedMutex() = default;
  // No time limit; a holder that died hands the mutex on. False (with the last error) when the
  // mutex cannot be waited on: the caller does not hold it.
  virtual bool wait() = 0;
  virtual bool release() = 0;
};
// Creates the named mutex or opens the existing one; null (with the last error) when neither
// can be done. A damaged object under the name (not a whole mutex) that this process may remove
// is replaced by a new mutex; an object that this process may not open is left as it is.
std::unique_ptr<NamedMutex> create_named_mutex(const std::string& name,
                                               const SecurityAttributes* sa);
void remove_mutex_name(const std::string& name);

// ---------------------------------------------------------------------------------------------
// The board driver. A device is opened by name ("\\.\ZADOZI"); reads and writes carry the bus
// address in the low 32 bits of the file position and the node in the high 32 bits. Control
// calls are the driver's queries and signals; the port cycles are the second platform family's
// direct I/O to the board.
class Device {
 public:
  virtual ~Device() = default;
  virtual bool read(uint64_t position, void* data, uint32_t size) = 0;
  virtual bool write(uint64_t position, const void* data, uint32_t size) = 0;
  // False when the control call fails. `returned` receives the output byte count.
  virtual bool control(uint32_t code, const void* in, uint32_t in_size, void* out,
                       uint32_t out_size, uint32_t* returned) = 0;
  virtual uint32_t port_in(uint16_t port, int width) = 0;  // width 1, 2 or 4 bytes
  virtual void port_out(uint16_t port, int width, uint32_t value) = 0;
};

// Installs the device answering `name` (tests, the demo); null removes it.
void install_device(const std::string& name, std::shared_ptr<Device> device);
// Opens the device, or null with last error 2 (not found) when none answers.
std::shared_ptr<Device> open_device(const std::string& name);

// ---------------------------------------------------------------------------------------------
// Another program on the desktop: the named blocks it publishes (under the object prefix, like
// the library's own objects) and its windows, driven by window messages.
class MappedView {
 public:
  virtual ~MappedView() = default;
  virtual const uint8_t* data() const = 0;
  virtual std::size_t size() const = 0;  // bytes of the view, at least 1
};
// Opens the existing named block for reading only and maps a view of all of it; null when no
// block has the name, or when it exists but cannot be mapped.
std::unique_ptr<MappedView> open_mapping_read_only(const std::string& name);

// Sends the message to the window and waits for the window procedure to answer it, at most
// timeout_ms: true with its answer, false when the message was not delivered or not answered in
// time.
bool send_window_message(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam,
                         uint32_t timeout_ms, uint32_t& answer);
// Shows the window with the show command; false when it could not be reached.
bool show_window(uint32_t window, int32_t command);

// A named block this process publishes for other programs (the stand-in display program): made
// with `size` bytes of zeros, writable, its name removed when it goes; null on failure.
class PublishedMapping {
 public:
  virtual ~PublishedMapping() = default;
  virtual uint8_t* data() = 0;
  virtual std::size_t size() const = 0;
};
std::unique_ptr<PublishedMapping> publish_mapping(const std::string& name, std::size_t size);

// The window side of send_window_message and show_window, for a program without a window of
// the host's own (the stand-in display program, on hosts without such windows): the requests
// sent to window number `window` arrive here, one at a time, each answered before the next.
struct WindowRequest {
  bool show = false;  // show_window (command), else a message
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  int32_t command = 0;
};
class WindowEndpoint {
 public:
  virtual ~WindowEndpoint() = default;
  // Waits at most timeout_ms (real time) for the next request: false when none came.
  virtual bool next(WindowRequest& request, uint32_t timeout_ms) = 0;
  // The window procedure's answer to the request `next` gave.
  virtual void answer(uint32_t value) = 0;
};
// Null when the number is taken or the host has windows of its own (Windows).
std::unique_ptr<WindowEndpoint> open_window_endpoint(uint32_t window);

// A stand-in for the desktop services above (tests): once installed, open_mapping_read_only,
// send_window_message and show_window go to it. Null puts the host's services back.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual std::unique_ptr<MappedView> open_mapping_read_only(const std::string& name) = 0;
  virtual bool send_window_message(uint32_t window, uint32_t message, uint32_t wparam,
                                   uint32_t lparam, uint32_t timeout_ms, uint32_t& answer) = 0;
  virtual bool show_window(uint32_t window, int32_t command) = 0;
};
void install_desktop(std::shared_ptr<Desktop> desktop);

}  // namespace kelvo::platform
