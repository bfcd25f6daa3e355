// The desktop services on Windows: file mappings under object prefix + name, and the windows of
// other programs through the window manager.
#include <windows.h>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

std::string object_name(const std::string& name) { return object_prefix() + name; }

HWND window_handle(uint32_t window) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

class ReadOnlyView : public MappedView {
 public:
  // Takes over both the mapping handle and the view; the destructor releases them, so pointers
  // from data() end with this object.
  ReadOnlyView(HANDLE mapping, const uint8_t* data, std::size_t size)
      : mapping_(mapping), data_(data), size_(size) {}
  ~ReadOnlyView() override {
    ::UnmapViewOfFile(data_);
    ::CloseHandle(mapping_);
  }
  const uint8_t* data() const override { return data_; }
  std::size_t size() const override { return size_; }

 private:
  HANDLE mapping_;
  const uint8_t* data_;
  std::size_t size_;
};

class Published : public PublishedMapping {
 public:
  Published(HANDLE mapping, uint8_t* data, std::size_t size)
      : mapping_(mapping), data_(data), size_(size) {}
  ~Published() override {
    ::UnmapViewOfFile(data_);
    ::CloseHandle(mapping_);
  }
  uint8_t* data() override { return data_; }
  std::size_t size() const override { return size_; }

 private:
  HANDLE mapping_;
  uint8_t* data_;
  std::size_t size_;
};

}  // namespace

namespace host {

std::unique_ptr<MappedView> open_mapping_read_only(const std::string& name) {
  HANDLE mapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, object_name(name).c_str());
  if (mapping == nullptr) return nullptr;
  // A length of 0 maps from the start to the end of the object, since the caller knows the name
  // but not the size.
  void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  MEMORY_BASIC_INFORMATION info{};
  // VirtualQuery supplies the size, in whole pages: a block created with 100 bytes reports 4096
  // where pages are 4 KiB. Readers therefore can't take size() as the publisher's exact length.
  if (view == nullptr || ::VirtualQuery(view, &info, sizeof info) == 0 || info.RegionSize == 0) {
    if (view != nullptr) ::UnmapViewOfFile(view);
    ::CloseHandle(mapping);
    return nullptr;
  }
  return std::make_unique<ReadOnlyView>(mapping, static_cast<const uint8_t*>(view),
                                        info.RegionSize);
}

bool send_window_message(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam,
                         uint32_t timeout_ms, uint32_t& answer) {
  DWORD_PTR result = 0;
  // Zero means a timeout or another failure, and answer is then left untouched. SMTO_BLOCK keeps
  // this thread from handling other requests while it waits, so no window procedure of its own is
  // re-entered.
  if (::SendMessageTimeoutA(window_handle(window), message, wparam, static_cast<LPARAM>(lparam),
                            SMTO_BLOCK, timeout_ms, &result) == 0)
    return false;
  answer = static_cast<uint32_t>(result);
  return true;
}

bool show_window(uint32_t window, int32_t command) {
  // ShowWindow's result can't report failure, so a stale or zero handle has to be caught
  // beforehand.
  if (!::IsWindow(window_handle(window))) return false;
  ::ShowWindow(window_handle(window), command);  // answers the earlier visibility, no failure
  return true;
}

}  // namespace host

std::unique_ptr<PublishedMapping> publish_mapping(const std::string& name, std::size_t size) {
  if (size == 0) return nullptr;
  // INVALID_HANDLE_VALUE backs the block with the paging file instead of a disk file. If the name
  // already exists, the system returns that object at its existing size.
  HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(size), object_name(name).c_str());
  if (mapping == nullptr) return nullptr;
  void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
  // No Published object owns the handle yet, so it must be closed here.
  if (view == nullptr) {
    ::CloseHandle(mapping);
    return nullptr;
  }
  return std::make_unique<Published>(mapping, static_cast<uint8_t*>(view), size);
}

// Windows programs have windows of their own.
std::unique_ptr<WindowEndpoint> open_window_endpoint(uint32_t) { return nullptr; }

}  // namespace kelvo::platform
