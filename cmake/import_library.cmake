# Builds the import library of kelvo32.dll from the export definitions the linker wrote
# ("name = name@n"): the DLL exports the plain names, while applications compiled with the
# header call the __stdcall names "_name@n", so every import symbol keeps its decoration and
# imports the plain name (dlltool --kill-at).
# cmake -DDEF=in.def -DDECORATED=out.def -DDLL=kelvo32.dll -DLIB=libkelvo32.dll.a
#       -DDLLTOOL=dlltool -P import_library.cmake
file(STRINGS ${DEF} lines)
set(out "LIBRARY kelvo32.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*) = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND out "    ${CMAKE_MATCH_2}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    message(FATAL_ERROR "export without its stdcall decoration: ${line}")
  endif()
endforeach()
file(WRITE ${DECORATED} "${out}")
execute_process(COMMAND ${DLLTOOL} --kill-at -d ${DECORATED} -D kelvo32.dll -l ${LIB}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} failed: ${rc}")
endif()
