// The board driver on Windows: the device opened by name with CreateFileA; reads and writes
// whose file position carries the bus address (low 32 bits) and the node (high 32 bits); the
// control calls through DeviceIoControl; and the port cycles of the second platform family,
// which run the processor's port instructions directly, as that family lets programs do (the
// first family never uses them: its transports are the device reads and writes).
#include <windows.h>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

class DriverDevice : public Device {
 public:
  explicit DriverDevice(HANDLE handle) : handle_(handle) {}
  ~DriverDevice() override { ::CloseHandle(handle_); }

  bool read(uint64_t position, void* data, uint32_t size) override {
    OVERLAPPED ov = at(position);
    DWORD got = 0;
    return ::ReadFile(handle_, data, size, &got, &ov) && got == size;
  }

  bool write(uint64_t position, const void* data, uint32_t size) override {
    OVERLAPPED ov = at(position);
    DWORD put = 0;
    return ::WriteFile(handle_, data, size, &put, &ov) && put == size;
  }

  bool control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
               uint32_t* returned) override {
    DWORD count = 0;
    const BOOL ok = ::DeviceIoControl(handle_, code, const_cast<void*>(in), in_size, out, out_size,
                                      &count, nullptr);
    if (returned != nullptr) *returned = count;
    if (!ok) set_last_error(::GetLastError());
    return ok != 0;
  }

  uint32_t port_in(uint16_t port, int width) override {
#if defined(__i386__) || defined(__x86_64__)
    if (width == 1) {
      uint8_t v;
      __asm__ __volatile__("inb %1, %0" : "=a"(v) : "Nd"(port));
      return v;
    }
    if (width == 2) {
      uint16_t v;
      __asm__ __volatile__("inw %1, %0" : "=a"(v) : "Nd"(port));
      return v;
    }
    uint32_t v;
    __asm__ __volatile__("inl %1, %0" : "=a"(v) : "Nd"(port));
    return v;
#else
    (void)port;
    (void)width;
    return 0xffffffffu;  // no port instructions: reads as a board that is gone
#endif
  }

  void port_out(uint16_t port, int width, uint32_t value) override {
#if defined(__i386__) || defined(__x86_64__)
    if (width == 1) {
      __asm__ __volatile__("outb %0, %1" : : "a"(static_cast<uint8_t>(value)), "Nd"(port));
    } else if (width == 2) {
      __asm__ __volatile__("outw %0, %1" : : "a"(static_cast<uint16_t>(value)), "Nd"(port));
    } else {
      __asm__ __volatile__("outl %0, %1" : : "a"(value), "Nd"(port));
    }
#else
    (void)port;
    (void)width;
    (void)value;
#endif
  }

 private:
  static OVERLAPPED at(uint64_t position) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(position);
    ov.OffsetHigh = static_cast<DWORD>(position >> 32);
    return ov;
  }

  HANDLE handle_;
};

}  // namespace

// An existing device, read and write access, read and write sharing, no security attributes.
std::shared_ptr<Device> host::open_device(const std::string& name) {
  HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_last_error(::GetLastError());
    return nullptr;
  }
  return std::make_shared<DriverDevice>(h);
}

}  // namespace kelvo::platform
