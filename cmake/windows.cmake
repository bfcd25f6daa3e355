# The Windows build (included by CMakeLists.txt when WIN32, with cmake/mingw-i686.cmake):
# kelvo32.dll exporting the plain names of include/kelvo32.exports (its calls are __stdcall, and
# the linker drops the "@n" decoration from the exported names), its import library
# libkelvo32.dll.a, the header checks, and the test programs that need no POSIX processes, run
# under Wine by scripts/test_windows.
#
# Everything is linked statically against the compiler's run-time, so that the DLL and the
# programs need nothing but the system's own DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)

find_package(Threads REQUIRED)
add_library(kelvo_platform_objs OBJECT ${KELVO_PLATFORM_SOURCES})
target_include_directories(kelvo_platform_objs PRIVATE ${CMAKE_SOURCE_DIR}
  INTERFACE ${KELVO_SIM_INCLUDE_DIR})
target_link_libraries(kelvo_platform_objs PUBLIC Threads::Threads)
add_library(kelvo_platform STATIC $<TARGET_OBJECTS:kelvo_platform_objs>)
target_link_libraries(kelvo_platform PUBLIC kelvo_platform_objs)

add_library(kelvo_objs OBJECT ${KELVO_SOURCES})
target_include_directories(kelvo_objs PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(kelvo_objs PUBLIC KELVO_BUILDING_LIBRARY=1)
target_link_libraries(kelvo_objs PUBLIC Threads::Threads)

set(KELVO_EXPORT_LIST ${CMAKE_SOURCE_DIR}/include/kelvo32.exports)

add_library(kelvo32 SHARED $<TARGET_OBJECTS:kelvo_objs> $<TARGET_OBJECTS:kelvo_platform_objs>
  ${CMAKE_SOURCE_DIR}/core/dll_main.cpp)
target_include_directories(kelvo32 PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(kelvo32 PRIVATE KELVO_BUILDING_LIBRARY=1)
target_link_libraries(kelvo32 PRIVATE Threads::Threads)
# kelvo32.dll, not libkelvo32.dll; the import library stays libkelvo32.dll.a. Only what the
# header marks for export is exported, under its plain name.
set_target_properties(kelvo32 PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
add_dependencies(kelvo32 kelvo_export_list_check)
set(KELVO_LINKER_DEF ${CMAKE_BINARY_DIR}/kelvo32.linker.def)
target_link_options(kelvo32 PRIVATE -Wl,--kill-at -Wl,--exclude-all-symbols -Wl,--no-undefined
                    -Wl,--output-def,${KELVO_LINKER_DEF})
# The linker's own import library would name the plain symbols; this one keeps the decoration.
add_custom_command(TARGET kelvo32 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDEF=${KELVO_LINKER_DEF} -DDECORATED=${CMAKE_BINARY_DIR}/kelvo32.def
          -DDLL=$<TARGET_FILE:kelvo32> -DLIB=$<TARGET_LINKER_FILE:kelvo32> -DDLLTOOL=${CMAKE_DLLTOOL}
          -P ${CMAKE_SOURCE_DIR}/cmake/import_library.cmake
  COMMENT "Import library with the stdcall names")

add_library(kelvo32_static STATIC $<TARGET_OBJECTS:kelvo_objs>)
target_link_libraries(kelvo32_static PUBLIC kelvo_objs kelvo_platform)

file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/*.cpp)
# The simulator program, its shared-memory board, its control channel, its scenario files and
# its dump belong to the Linux process kelvo-sim.
list(FILTER SIM_SOURCES EXCLUDE
     REGEX ".*/sim/(main_.*|shared_simulator|scenario|[a-z_]*_scenario|dump|control_channel)\\.cpp$")
add_library(kelvo_sim STATIC ${SIM_SOURCES})
target_include_directories(kelvo_sim PUBLIC ${KELVO_SIM_INCLUDE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(kelvo_sim PUBLIC kelvo_platform)

# An application built against the import library: the demo (linking it proves that the import
# library resolves every decorated name to the DLL's plain export).
add_executable(kelvo-demo ${CMAKE_SOURCE_DIR}/examples/demo.c)
target_link_libraries(kelvo-demo PRIVATE kelvo32)

# ---- Tests ----
enable_testing()
# GoogleTest from Debian's source package, built with the cross compiler.
set(KELVO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${KELVO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(kelvo_test_support STATIC ${support_sources})
target_link_libraries(kelvo_test_support PUBLIC kelvo_sim kelvo32_static gtest gmock)
target_include_directories(kelvo_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)

# The test folders that need no POSIX process of their own; within them, the tests that fork
# or read the Linux process are built for Linux only, and the export check of the DLL runs on
# the build machine (windows.exports_match_the_list below).
set(KELVO_WINDOWS_TEST_DIRS core e2e state ncdata programs pmc diagnosis)
# The simulator of the Windows build reads no scenario files: the tests that lay them are built
# for Linux only.
set(KELVO_WINDOWS_TEST_EXCLUDE
    ".*/tests/(core/exports_test|programs/ds_one_disk_test|diagnosis/panel_scenario_test)\\.cpp$")
foreach(dir ${KELVO_WINDOWS_TEST_DIRS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "${KELVO_WINDOWS_TEST_EXCLUDE}")
  set(target tests_${dir})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kelvo_test_support kelvo_sim kelvo32_static gtest gmock)
  target_compile_definitions(${target} PRIVATE KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             KELVO_EXPORT_LIST="${KELVO_EXPORT_LIST}")
  # One test entry per program: discovering every case under Wine would start Wine per case.
  add_test(NAME windows.${target} COMMAND ${target})
  set_tests_properties(windows.${target} PROPERTIES TIMEOUT 600)
endforeach()

# The Win32 platform layer itself.
add_executable(tests_platform_win32 ${CMAKE_SOURCE_DIR}/tests/windows/platform_test.cpp)
target_link_libraries(tests_platform_win32 PRIVATE kelvo_test_support kelvo32_static gtest gmock)
add_test(NAME windows.tests_platform_win32 COMMAND tests_platform_win32)

# The DLL loaded as an application loads it, on a machine without the board's driver.
add_executable(kelvo_load_check ${CMAKE_SOURCE_DIR}/tests/windows/load_check.c)
target_include_directories(kelvo_load_check PRIVATE ${CMAKE_SOURCE_DIR}/include)
add_dependencies(kelvo_load_check kelvo32)
add_test(NAME windows.dll_without_driver COMMAND kelvo_load_check $<TARGET_FILE:kelvo32>)

# The DLL's export table holds exactly the names of the export list.
add_test(NAME windows.exports_match_the_list
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:kelvo32> -DLIST=${KELVO_EXPORT_LIST}
          -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_SOURCE_DIR}/tests/windows/exports_check.cmake)

# The demo, linked with the import library, imports those plain names.
add_test(NAME windows.imports_are_the_plain_names
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:kelvo-demo> -DLIST=${KELVO_EXPORT_LIST}
          -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_SOURCE_DIR}/tests/windows/imports_check.cmake)

# The public header compiles with the cross compiler as C99 and as C++.
add_library(header_c99_check OBJECT ${CMAKE_SOURCE_DIR}/tests/header_check/check.c)
set_target_properties(header_c99_check PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(header_c99_check PRIVATE -pedantic-errors -Werror)
target_include_directories(header_c99_check PRIVATE ${CMAKE_SOURCE_DIR}/include)
add_library(header_cxx_check OBJECT ${CMAKE_SOURCE_DIR}/tests/header_check/check.cpp)
target_compile_options(header_cxx_check PRIVATE -pedantic-errors -Werror)
target_include_directories(header_cxx_check PRIVATE ${CMAKE_SOURCE_DIR}/include)
add_test(NAME windows.header_compiles_as_c99_and_cxx
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target header_c99_check header_cxx_check)
