# Refuses a simulator source that includes a header outside sim/, platform/ and the public header.
# The generated include folder keeps the library's folders out of the simulator's search path, but a
# quoted include is looked up beside the including file first, so "../core/x.h" would still be
# found: every quoted include of the sources must name sim/..., platform/... or kelvo32.h, without
# "..". Run with -DKELVO_SIM_SOURCES=<folder> (configure time includes it with the variable set).
if(NOT KELVO_SIM_SOURCES)
  message(FATAL_ERROR "check_sim_includes: KELVO_SIM_SOURCES not set")
endif()
file(GLOB_RECURSE _sim_files ${KELVO_SIM_SOURCES}/*.h ${KELVO_SIM_SOURCES}/*.cpp)
set(_sim_escapes "")
foreach(_file ${_sim_files})
  file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _header "${_line}")
    if(_header MATCHES "\\.\\." OR NOT _header MATCHES "^(sim/|platform/|kelvo32\\.h$)")
      string(APPEND _sim_escapes "\n  ${_file}: \"${_header}\"")
    endif()
  endforeach()
endforeach()
if(_sim_escapes)
  message(FATAL_ERROR "simulator sources include headers outside sim/, platform/ and kelvo32.h:"
    "${_sim_escapes}")
endif()
