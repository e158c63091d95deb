# Helpers that keep each folder's CMakeLists short: a folder's sources are its *.cpp files,
# and every *_test.cpp of a test folder becomes one test program registered with CTest.

# ryx_library(NAME [RECURSE] [DEPS ...]): a static library of every .cpp in the current folder
# (with RECURSE, in its sub-folders too).
function(ryx_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# ryx_tests(AREA [DEPS ...] [LABELS ...] [SHARDED <file stem> ...]): one program per
# *_test.cpp, named AREA_<file>. A file whose name contains "thread" or "lock" is labelled
# "thread" as well, so the ThreadSanitizer build can pick those out. A program named in SHARDED
# runs as RYX_TEST_SHARDS tests, AREA.<file>.<k>, each given GoogleTest's share k of its tests,
# so that a program of many long tests runs on several cores and none nears the time limit
# under a sanitizer.
set(RYX_TEST_SHARDS 4)
function(ryx_tests area)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;SHARDED" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    set(target ${area}_${stem})
    add_executable(${target} ${test} ${support})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    set(labels ${area} ${ARG_LABELS})
    if(stem MATCHES "thread|lock")
      list(APPEND labels thread)
    endif()
    if(stem IN_LIST ARG_SHARDED)
      math(EXPR last "${RYX_TEST_SHARDS} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${area}.${stem}.${shard} COMMAND ${target})
        set_tests_properties(${area}.${stem}.${shard} PROPERTIES LABELS "${labels}" TIMEOUT 300
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${RYX_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
      endforeach()
    else()
      add_test(NAME ${area}.${stem} COMMAND ${target})
      set_tests_properties(${area}.${stem} PROPERTIES LABELS "${labels}" TIMEOUT 300)
    endif()
  endforeach()
endfunction()
