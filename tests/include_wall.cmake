# One include tried against one library's include directories, at test time:
#   cmake -DCOMPILER=... -DINCLUDES="dir|dir|..." -DHEADER=areadb/area_file.h
#         -DEXPECT=refused|compiles -DWORK=dir -P include_wall.cmake
# A file of the single line `#include "HEADER"`, in WORK (outside every source folder, so that
# only the include directories can find the header), is compiled for syntax only. "refused"
# passes only when the compiler fails because it cannot find HEADER: a failure for any other
# reason fails the test, so a broken probe cannot pass for a wall. "compiles" is the control
# that the same compile of an include the arrows allow succeeds.
foreach(variable COMPILER INCLUDES HEADER EXPECT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "include_wall.cmake needs -D${variable}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cc "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" directories "${INCLUDES}")
set(flags)
foreach(directory IN LISTS directories)
  list(APPEND flags -I${directory})
endforeach()
execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${WORK}/probe.cc
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

# GCC: "fatal error: HEADER: No such file or directory"; Clang: "fatal error: 'HEADER' file not
# found".
string(REGEX REPLACE "([.+])" "\\\\\\1" header_pattern "${HEADER}")
set(not_found "(${header_pattern}: No such file or directory|'${header_pattern}' file not found)")
if(EXPECT STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" compiled with these include directories:\n"
                        "  ${INCLUDES}\nthe wall does not hold")
  endif()
  if(NOT output MATCHES "${not_found}")
    message(FATAL_ERROR "the probe failed, but not for want of ${HEADER}:\n${output}")
  endif()
  message(STATUS "refused as it should be: ${output}")
elseif(EXPECT STREQUAL "compiles")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" should compile here:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is refused or compiles, not ${EXPECT}")
endif()
