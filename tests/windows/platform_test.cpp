// The Win32 platform layer against the real system calls (under Wine on the build machine):
// registry values, folders, the shared block and the named mutexes shared between opens, file
// locks between two open files, the thread-exit hook of programs that link the library
// statically, and the device of a driver that is not there.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_directory.h"

namespace kelvo::platform {
namespace {

// A DWORD value written to the current user's registry for the test, removed again after it.
class RegistryValue {
 public:
  RegistryValue(const char* key, const char* value, DWORD data) : key_(key), value_(value) {
    HKEY k = nullptr;
    EXPECT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                                nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExA(k, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                               sizeof(data)),
              ERROR_SUCCESS);
    ::RegCloseKey(k);
  }
  ~RegistryValue() { ::RegDeleteKeyValueA(HKEY_CURRENT_USER, key_, value_); }

 private:
  const char* key_;
  const char* value_;
};

TEST(Win32Registry, ReadsDwordValuesAndReportsMissingOnes) {
  reset_registry();
  constexpr const char* key = "Software\\TORVA\\KelvoEth";
  uint32_t out = 0;
  EXPECT_FALSE(read_registry_dword(Hive::CurrentUser, key, "LogLevel", out));
  {
    RegistryValue level(key, "LogLevel", 4);
    ASSERT_TRUE(read_registry_dword(Hive::CurrentUser, key, "LogLevel", out));
    EXPECT_EQ(out, 4u);
    // Names compare without regard to case, as the registry's do.
    ASSERT_TRUE(
        read_registry_dword(Hive::CurrentUser, "software\\torva\\kelvoeth", "loglevel", out));
    EXPECT_EQ(out, 4u);
    // The other hive and other names are other values.
    EXPECT_FALSE(read_registry_dword(Hive::LocalMachine, key, "LogLevel", out));
    EXPECT_FALSE(read_registry_dword(Hive::CurrentUser, key, "Other", out));
    // A value removed in process reads as missing.
    remove_registry_value(Hive::CurrentUser, key, "LogLevel");
    EXPECT_FALSE(read_registry_dword(Hive::CurrentUser, key, "LogLevel", out));
    reset_registry();
  }
  EXPECT_FALSE(read_registry_dword(Hive::CurrentUser, key, "LogLevel", out));
}

TEST(Win32Folders, ComeFromTheSystem) {
  reset_folders();
  std::string common, windows, system, drive_d, application;
  ASSERT_TRUE(well_known_folder(Folder::CommonAppData, common));
  ASSERT_TRUE(well_known_folder(Folder::Windows, windows));
  ASSERT_TRUE(well_known_folder(Folder::System, system));
  ASSERT_TRUE(well_known_folder(Folder::DriveDRoot, drive_d));
  ASSERT_TRUE(well_known_folder(Folder::Application, application));
  char buffer[MAX_PATH];
  ASSERT_GT(::GetWindowsDirectoryA(buffer, MAX_PATH), 0u);
  EXPECT_EQ(windows, buffer);
  ASSERT_GT(::GetSystemDirectoryA(buffer, MAX_PATH), 0u);
  EXPECT_EQ(system, buffer);
  EXPECT_EQ(drive_d, "D:\\");
  EXPECT_TRUE(std::filesystem::is_directory(common)) << common;
  ASSERT_GT(::GetModuleFileNameA(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_EQ(std::filesystem::path(buffer).parent_path(), std::filesystem::path(application));
}

TEST(Win32Folders, CreateDirectoryMakesParentsAndJoinUsesBackslashes) {
  const std::string root = kelvo::test::make_temp_directory("kelvo-win32");
  ASSERT_FALSE(root.empty());
  const std::string deep = join_path(join_path(root, "TORVA"), "kelvo");
  EXPECT_EQ(deep, root + "\\TORVA\\kelvo");
  EXPECT_TRUE(create_directory(deep));
  EXPECT_TRUE(create_directory(deep));  // an existing one is fine
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  std::filesystem::remove_all(root);
}

TEST(Win32SharedObjects, TwoOpensOfABlockShareItsBytes) {
  SecurityAttributes sa;
  ASSERT_TRUE(init_security_descriptor(sa));
  ASSERT_TRUE(set_security_dacl(sa));
  auto first = create_or_open_mapping("Win32Block", 256, &sa);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->created_new());
  auto second = create_or_open_mapping("Win32Block", 256, &sa);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->created_new());
  ASSERT_TRUE(first->map_view());
  ASSERT_TRUE(second->map_view());
  EXPECT_EQ(first->view()[255], 0);  // a new block starts as zeros
  first->view()[17] = 0x5a;
  EXPECT_EQ(second->view()[17], 0x5a);
  // The name lives as long as a handle: once both are closed, the block is new again.
  first.reset();
  second.reset();
  auto again = create_or_open_mapping("Win32Block", 256, &sa);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->created_new());
}

TEST(Win32SharedObjects, NamedMutexHoldsOffAnotherThreadUntilReleased) {
  auto mine = create_named_mutex("Win32Mutex", nullptr);
  ASSERT_NE(mine, nullptr);
  mine->wait();
  mine->wait();  // recursive for its holder
  std::atomic<bool> taken{false};
  std::thread other([&] {
    auto theirs = create_named_mutex("Win32Mutex", nullptr);
    theirs->wait();
    taken.store(true);
    theirs->release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken.load());
  EXPECT_TRUE(mine->release());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken.load());  // still held once
  EXPECT_TRUE(mine->release());
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_FALSE(mine->release());  // not held any more
}

TEST(Win32Files, LocksSerialiseOpenFilesAndDataGoesWhereAsked) {
  const std::string root = kelvo::test::make_temp_directory("kelvo-win32");
  ASSERT_FALSE(root.empty());
  const std::string path = join_path(root, "ring.log");
  {
    File a;
    ASSERT_TRUE(a.create_new(path));
    File exists;
    EXPECT_FALSE(exists.create_new(path));
    ASSERT_TRUE(a.set_size(1024));
    EXPECT_EQ(a.size(), 1024u);
    ASSERT_TRUE(a.write_at(512, "record", 6));

    File b;
    ASSERT_TRUE(b.open_existing(path));
    char text[7] = {};
    ASSERT_TRUE(b.read_at(512, text, 6));
    EXPECT_STREQ(text, "record");
    EXPECT_FALSE(b.read_at(1020, text, 6));  // past the end

    set_file_lock_wait_ms(0);
    ASSERT_TRUE(a.lock_range(0, 256));
    EXPECT_FALSE(b.lock_range(0, 256));   // held by the other open file
    EXPECT_TRUE(b.lock_range(256, 256));  // another range is free
    EXPECT_TRUE(a.unlock_range(0, 256));
    EXPECT_TRUE(b.lock_range(0, 256));
    set_file_lock_wait_ms(10000);
  }
  File folder;
  EXPECT_FALSE(folder.open_existing(root));  // a folder is no file
  std::filesystem::remove_all(root);
}

TEST(Win32Files, ACallersFileIsReadBySharingReadersOnlyOnceItsWriterCloses) {
  const std::string root = kelvo::test::make_temp_directory("kelvo-win32");
  ASSERT_FALSE(root.empty());
  const std::string path = join_path(root, "host.bin");
  {
    File writer;
    ASSERT_TRUE(writer.create_new_exclusive(path));
    File again;
    EXPECT_FALSE(again.create_new_exclusive(path));  // the name exists
    ASSERT_TRUE(writer.write_at(0, "abc", 3));
    File early;
    EXPECT_FALSE(early.open_for_reading(path));  // a reader does not share writing
  }
  File reader, second;
  ASSERT_TRUE(reader.open_for_reading(path));
  EXPECT_TRUE(second.open_for_reading(path));
  File writer;
  EXPECT_FALSE(writer.open_existing(path));  // readers share reading only
  EXPECT_FALSE(reader.write_at(0, "x", 1));
  char data[8] = {};
  EXPECT_EQ(reader.read_up_to(1, data, sizeof data), 2);  // stops at the end
  EXPECT_EQ(std::string(data, 2), "bc");
  EXPECT_EQ(reader.read_up_to(3, data, sizeof data), 0);
  reader.close();
  second.close();
  File folder;
  EXPECT_FALSE(folder.open_for_reading(root));  // a folder is no file
  std::filesystem::remove_all(root);
}

TEST(Win32Files, AnArmedReadOrWriteFaultFailsTheNextOneOnly) {
  const std::string root = kelvo::test::make_temp_directory("kelvo-win32");
  ASSERT_FALSE(root.empty());
  const std::string path = join_path(root, "faults.bin");
  {
    File writer;
    ASSERT_TRUE(writer.create_new_exclusive(path));
    inject_fault(Fault::FileWrite, 29);
    EXPECT_FALSE(writer.write_at(0, "abc", 3));
    EXPECT_EQ(last_error(), 29u);
    EXPECT_TRUE(writer.write_at(0, "abc", 3));
  }
  File reader;
  ASSERT_TRUE(reader.open_for_reading(path));
  char data[4] = {};
  inject_fault(Fault::FileRead, 30, 2);
  EXPECT_EQ(reader.read_up_to(0, data, 3), -1);
  EXPECT_FALSE(reader.read_at(0, data, 3));
  EXPECT_EQ(reader.read_up_to(0, data, 3), 3);
  reader.close();
  std::filesystem::remove_all(root);
}

TEST(Win32Threads, EndingThreadRunsTheSlotsHook) {
  static std::atomic<void*> seen{nullptr};
  const uint32_t slot = tls_alloc([](void* value) { seen.store(value); });
  ASSERT_NE(slot, tls_none);
  int marker = 0;
  std::thread([&] { tls_set(slot, &marker); }).join();
  EXPECT_EQ(seen.load(), &marker);
  seen.store(nullptr);
  std::thread([] {}).join();  // no value: no hook
  EXPECT_EQ(seen.load(), nullptr);
  tls_free(slot);
}

TEST(Win32System, IdentityVersionAndHeap) {
  EXPECT_EQ(module_handle(),
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(::GetModuleHandleA(nullptr))));
  EXPECT_EQ(current_thread_id(), ::GetCurrentThreadId());
  reset_os_version();
  EXPECT_EQ(query_os_version().platform_id, platform_nt);
  auto* block = static_cast<unsigned char*>(heap_alloc_zeroed(64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0] | block[63], 0);
  heap_free(block);
}

TEST(Win32Device, MissingDriverIsNotFound) {
  install_device("\\\\.\\ZADOZI", nullptr);
  EXPECT_EQ(open_device("\\\\.\\ZADOZI"), nullptr);
  EXPECT_EQ(last_error(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace kelvo::platform
