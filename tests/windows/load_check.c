/* Loads kelvo32.dll as an application does, on a machine where the board's driver is not
 * running: the load fails with the start-up message "kelvo32.dll : ZADOZI is not running"
 * (message box and standard error), the loader reports the failed initialisation, and the
 * library leaves no shared block behind. Prints "N passed, N failed". */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>

#include "kelvo32.h"

static int passed, failed;

static void check(int ok, const char* what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("FAILED: %s\n", what);
  }
}

typedef int16_t(KV_CALL* open_call)(int32_t, uint16_t*);
typedef int16_t(KV_CALL* free_call)(uint16_t);

int main(int argc, char** argv) {
  const char* dll = argc > 1 ? argv[1] : "kelvo32.dll";
  char captured[4096] = {0};
  char capture_file[MAX_PATH];
  char folder[MAX_PATH];
  int saved_stderr;
  int fd;
  HMODULE module;
  DWORD error;
  HANDLE block;

  /* The DLL shares this program's C run-time: standard error goes to a file while it loads. */
  GetTempPathA(sizeof folder, folder);
  GetTempFileNameA(folder, "kvl", 0, capture_file);
  fflush(stderr);
  saved_stderr = _dup(2);
  fd = _open(capture_file, _O_WRONLY | _O_TRUNC | _O_BINARY);
  _dup2(fd, 2);
  _close(fd);

  module = LoadLibraryA(dll);
  error = GetLastError();

  fflush(stderr);
  _dup2(saved_stderr, 2);
  _close(saved_stderr);
  fd = _open(capture_file, _O_RDONLY | _O_BINARY);
  if (fd >= 0) {
    _read(fd, captured, sizeof captured - 1);
    _close(fd);
  }
  DeleteFileA(capture_file);

  check(module == NULL, "the load fails without the driver");
  check(error == ERROR_DLL_INIT_FAILED, "the loader reports the failed initialisation");
  check(strstr(captured, "kelvo32.dll : ZADOZI is not running") != NULL,
        "the start-up message names the driver");
  block = OpenFileMappingA(FILE_MAP_READ, FALSE, "TorvaPxcSharedData");
  check(block == NULL, "no shared block is left open");
  if (block != NULL) CloseHandle(block);

  if (module != NULL) {
    /* Loaded after all: every call must then refuse. */
    open_call open = (open_call)(void*)GetProcAddress(module, "cnc_allclibhndl2");
    free_call release = (free_call)(void*)GetProcAddress(module, "cnc_freelibhndl");
    uint16_t handle = 0;
    check(open != NULL && release != NULL, "the plain names resolve");
    if (open != NULL) check(open(0, &handle) == KV_HANDLE, "opening a handle answers -8");
    if (release != NULL) check(release(1) == KV_HANDLE, "freeing a handle answers -8");
    FreeLibrary(module);
  }

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
