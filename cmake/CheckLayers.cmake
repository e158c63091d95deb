# Checks that the layers of src/ include only from the layers below them:
#   cmake -DSRC=<folder holding the layers> -P CheckLayers.cmake
# Each layer's row lists the include roots (the first folder of an include's path) its files
# may use: the layers below it and the platform's own folders. Quoted and angle-bracket
# includes are read alike, and a path that climbs out with "../" counts by the folder it names
# next; angle-bracket paths outside the project's roots (system and library headers) are not
# ours to check. A file that includes from a higher layer is named with the include, and the
# check fails.
cmake_policy(SET CMP0057 NEW)
set(allowed_core      core mac)
set(allowed_frame     core frame fmx mac)
set(allowed_sql       core frame sql fmx mac)
set(allowed_functions core frame sql functions fmx mac)
set(allowed_dialog    core frame dialog fmx mac appkit)
set(allowed_plugin    core frame sql functions dialog plugin fmx mac appkit)
set(layers core frame sql functions dialog plugin)
set(roots ${layers} fmx mac appkit)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<folder> -P CheckLayers.cmake")
endif()

get_filename_component(SRC "${SRC}" ABSOLUTE)
set(faults "")
foreach(layer ${layers})
  file(GLOB_RECURSE files "${SRC}/${layer}/*.h" "${SRC}/${layer}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*$" "\\1" bracket "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*$" "\\2" path "${line}")
      string(REGEX REPLACE "^((\\.\\.?/)+)" "" inside "${path}")
      if(NOT inside MATCHES "^([A-Za-z0-9_]+)/")
        continue()
      endif()
      set(root "${CMAKE_MATCH_1}")
      if(bracket STREQUAL "<" AND NOT root IN_LIST roots)
        continue()
      endif()
      if(NOT root IN_LIST allowed_${layer})
        file(RELATIVE_PATH where "${SRC}" "${file}")
        string(APPEND faults "  ${where} includes ${path} (${layer} may include only: ${allowed_${layer}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Upward includes:\n${faults}")
endif()
message(STATUS "Layers in order: ${layers}")
