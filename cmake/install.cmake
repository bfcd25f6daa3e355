# What `cmake --install` puts under the prefix: the shared library with its versioned name, the
# header and the export list, the simulator, and the documents with the demo source and the
# example scenario file (README.md with docs/ and examples/ beside it, as in the source tree, so
# that its links hold); and the
# two ways an application finds them: the CMake package (find_package(kelvo32) gives
# kelvo32::kelvo32) and the pkg-config file kelvo32.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(kelvo32 PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
add_library(kelvo32::kelvo32 ALIAS kelvo32)

set(KELVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvo32)
set(KELVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kelvo32)

install(TARGETS kelvo32 EXPORT kelvo32Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/kelvo32.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${KELVO_EXPORT_LIST} DESTINATION ${KELVO_DATA_DIR})
install(TARGETS kelvo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md")
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo.c ${CMAKE_SOURCE_DIR}/examples/scenario.toml
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The CMake package.
install(EXPORT kelvo32Targets NAMESPACE kelvo32:: DESTINATION ${KELVO_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/kelvo32Config.cmake.in
  ${CMAKE_BINARY_DIR}/kelvo32Config.cmake INSTALL_DESTINATION ${KELVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kelvo32ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/kelvo32Config.cmake ${CMAKE_BINARY_DIR}/kelvo32ConfigVersion.cmake
  DESTINATION ${KELVO_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that the installed tree may move
# (or be installed with `cmake --install --prefix`).
set(KELVO_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${KELVO_PC_DIR}")
  set(KELVO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH KELVO_PC_UP /prefix/${KELVO_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" KELVO_PC_UP "${KELVO_PC_UP}")
  set(KELVO_PC_PREFIX "\${pcfiledir}/${KELVO_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(KELVO_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(KELVO_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/kelvo32.pc.in ${CMAKE_BINARY_DIR}/kelvo32.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvo32.pc DESTINATION ${KELVO_PC_DIR})
