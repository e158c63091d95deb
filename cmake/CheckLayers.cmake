# Checks that the layers of src/ include only from the layers below them:
#   cmake -DSRC=<folder holding the layers> -P CheckLayers.cmake
# Each layer's row lists the include roots (the first folder of an #include "…/…" path) its
# files may use: the layers below it and the platform's own folders. A file that includes from
# a higher layer is named with the include, and the check fails.
cmake_policy(SET CMP0057 NEW)
set(allowed_core      core mac)
set(allowed_frame     core frame fmx mac)
set(allowed_sql       core frame sql fmx mac)
set(allowed_functions core frame sql functions fmx mac)
set(allowed_dialog    core frame dialog fmx mac appkit)
set(allowed_plugin    core frame sql functions dialog plugin fmx mac appkit)
set(layers core frame sql functions dialog plugin)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<folder> -P CheckLayers.cmake")
endif()

get_filename_component(SRC "${SRC}" ABSOLUTE)
set(faults "")
foreach(layer ${layers})
  file(GLOB_RECURSE files "${SRC}/${layer}/*.h" "${SRC}/${layer}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z0-9_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z0-9_]+)/.*$" "\\1" root "${line}")
      if(NOT root IN_LIST allowed_${layer})
        file(RELATIVE_PATH where "${SRC}" "${file}")
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*$" "\\1" path "${line}")
        string(APPEND faults "  ${where} includes ${path} (${layer} may include only: ${allowed_${layer}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Upward includes:\n${faults}")
endif()
message(STATUS "Layers in order: ${layers}")
