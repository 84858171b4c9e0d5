# The layers come from tools/layers.txt, the list tools/check_layers.py checks the includes
# against, so the order is written down once. A layer is one static library made of every source
# it holds; new files join their layer without touching the build. Components register themselves
# by type name from static initialisers, so the layers are linked whole (a plain archive would
# drop those objects).

set(ORMALINE_WARNINGS -Wall -Wextra -Wpedantic)
if(ORMALINE_WERROR)
  list(APPEND ORMALINE_WARNINGS -Werror)
endif()

# Reads the layer list into ORMALINE_LAYERS (lowest first), ORMALINE_LAYER_LEVEL_<layer> (siblings
# share a level) and ORMALINE_LAYER_PATHS_<layer> (folders end in "/"), in the caller's scope.
function(ormaline_read_layers file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines)
  set(layers "")
  set(level 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE "|" ";" parts "${line}")
    set(free_line FALSE)
    foreach(part IN LISTS parts)
      if(NOT part MATCHES "^ *([a-z]+) *: *(.+)$")
        message(FATAL_ERROR "${file}: expected 'name: path ...', got '${part}'")
      endif()
      set(name ${CMAKE_MATCH_1})
      separate_arguments(paths UNIX_COMMAND "${CMAKE_MATCH_2}")
      if(name STREQUAL "free")
        # Folders that may include anything: the include check's business, not the build's.
        set(free_line TRUE)
        continue()
      endif()
      list(APPEND layers ${name})
      set(ORMALINE_LAYER_LEVEL_${name} ${level} PARENT_SCOPE)
      set(ORMALINE_LAYER_PATHS_${name} ${paths} PARENT_SCOPE)
    endforeach()
    if(NOT free_line)
      math(EXPR level "${level} + 1")
    endif()
  endforeach()
  set(ORMALINE_LAYERS ${layers} PARENT_SCOPE)
endfunction()

# The layers on lower levels than `layer` (its siblings are not among them), lowest first.
function(ormaline_layers_below layer out)
  set(below "")
  foreach(other IN LISTS ORMALINE_LAYERS)
    if(ORMALINE_LAYER_LEVEL_${other} LESS ORMALINE_LAYER_LEVEL_${layer})
      list(APPEND below ${other})
    endif()
  endforeach()
  set(${out} ${below} PARENT_SCOPE)
endfunction()

# The layer a source-root-relative path belongs to: the one naming the longest path leading to it.
function(ormaline_layer_of relative out)
  set(owner "")
  set(longest 0)
  foreach(layer IN LISTS ORMALINE_LAYERS)
    foreach(path IN LISTS ORMALINE_LAYER_PATHS_${layer})
      string(LENGTH "${path}" length)
      string(FIND "${relative}" "${path}" at)
      if(length GREATER longest AND (relative STREQUAL path OR (at EQUAL 0 AND path MATCHES "/$")))
        set(owner ${layer})
        set(longest ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# A folder in the build tree that holds links to the layer's headers only, at their paths below the
# source root, so "engine/core/Log.h" is found from it as from the source root. It is made afresh
# at every configure (a new header makes the build configure again, through the sources' glob).
function(ormaline_layer_headers name out)
  set(dir ${CMAKE_BINARY_DIR}/layer-include/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(file IN LISTS ARGN)
    if(file MATCHES "\\.(h|inc)$")
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      get_filename_component(parent ${dir}/${relative} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${file} ${dir}/${relative} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# The library of one layer, linked with the layers below it and the packages in DEPS. A layer
# that holds no sources yet is an interface library, so callers link it all the same.
function(ormaline_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  set(sources "")
  foreach(path IN LISTS ORMALINE_LAYER_PATHS_${name})
    if(path MATCHES "/$")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${path}*.cpp ${CMAKE_SOURCE_DIR}/${path}*.h ${CMAKE_SOURCE_DIR}/${path}*.inc)
    else()
      # A single file: the glob notices when it appears.
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${path})
    endif()
    foreach(file IN LISTS found)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      ormaline_layer_of(${relative} owner)
      # The scripted fakes serve the tests and benchmarks (ormaline_fakes), never the program.
      if(owner STREQUAL name AND NOT relative MATCHES "^services/[^/]+/fake/" AND NOT relative MATCHES "^services/[^/]+/web/"
         AND NOT (EMSCRIPTEN AND relative MATCHES "^services/[^/]+/linux/"))
        list(APPEND sources ${file})
      endif()
      # Each host's backends build for that host only: the browser's own (services/*/web/) on the
      # web, beside the Linux backends that are plain C++ on files (cmake/WebDependencies.cmake).
      if(EMSCRIPTEN AND owner STREQUAL name AND (relative MATCHES "^services/[^/]+/web/" OR relative IN_LIST ORMALINE_WEB_PORTABLE_BACKENDS
                                                 OR (relative MATCHES "\\.h$" AND relative MATCHES "^services/[^/]+/linux/")))
        list(APPEND sources ${file})
      endif()
    endforeach()
  endforeach()
  ormaline_layers_below(${name} below)
  ormaline_layer_headers(${name} include_dir ${sources})
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${below} ${L_DEPS})
    target_include_directories(${name} INTERFACE ${include_dir})
    return()
  endif()
  add_library(${name}_objs STATIC ${sources})
  # Its own headers and, through the layers it links, those below: an include that reaches above
  # the layer (or into a sibling) finds no file, so it fails to compile as well as failing the check.
  target_include_directories(${name}_objs PUBLIC ${include_dir})
  target_compile_options(${name}_objs PRIVATE ${ORMALINE_WARNINGS})
  target_compile_definitions(${name}_objs PUBLIC
    ORMALINE_RESOURCES_DIR="${ORMALINE_RESOURCES_DIR}")
  target_link_libraries(${name}_objs PUBLIC ${below} ${L_DEPS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objs>")
endfunction()

# The services' scripted fakes (services/*/fake/), one library beside the layers for the test and
# benchmark programs: the program binds real backends only, so it carries none of them.
function(ormaline_fakes)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/services/*/fake/*.cpp ${CMAKE_SOURCE_DIR}/services/*/fake/*.h)
  ormaline_layer_headers(fakes include_dir ${sources})
  add_library(fakes STATIC ${sources})
  target_include_directories(fakes PUBLIC ${include_dir})
  target_compile_options(fakes PRIVATE ${ORMALINE_WARNINGS})
  target_link_libraries(fakes PUBLIC services)
endfunction()

# What a test program and its layer's precompiled headers are compiled with. The tests' own code
# is compiled without optimising (the app they test keeps its optimised layers): the tests are most
# of what a build compiles, and a third of a test file's compile time went to the optimiser.
function(ormaline_test_compile_flags target layers)
  target_compile_options(${target} PRIVATE ${ORMALINE_WARNINGS} $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${layers} GTest::gtest GTest::gmock)
  # Every test program is compiled for threads (most get it from their libraries' flags anyway),
  # so one set of precompiled headers fits them all.
  target_compile_options(${target} PRIVATE -pthread)
  target_compile_definitions(${target} PRIVATE
    ORMALINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORMALINE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
endfunction()

# The headers every test shares, precompiled once with the tests' flags (gcc refuses a precompiled
# header made with other macros). Only outside headers: a change to the app's own rebuilds none.
function(ormaline_test_headers)
  if(TARGET test_headers)
    return()
  endif()
  add_library(test_headers OBJECT ${CMAKE_SOURCE_DIR}/tests/support/PrecompiledHeaders.cpp)
  ormaline_test_compile_flags(test_headers "")
  target_precompile_headers(test_headers PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cmath> <cstdlib> <cstring> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <set> <sstream> <string> <string_view> <thread> <vector>
    <glm/glm.hpp>)
endfunction()

# A test program per folder below tests/: every .cpp in it, linked with gtest_main unless the
# folder brings its own main. The folder's name starts with the layer it tests (engine_,
# services_, qz_, app_, photos_, ..., main_, host_; see tools/layers.txt): it links that layer and
# those below it only. A host test links everything below the host and runs the built program.
# Each test case runs in its own process.
function(ormaline_test_folder dir)
  get_filename_component(leaf ${dir} NAME)
  string(REGEX MATCH "^[a-z]+" layer ${leaf})
  if(NOT layer OR NOT DEFINED ORMALINE_LAYER_LEVEL_${layer})
    string(REPLACE ";" ", " known "${ORMALINE_LAYERS}")
    message(FATAL_ERROR "tests/${leaf}: a test folder is named <layer>_<what>, the layer one of: ${known}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "tests/${leaf} holds no .cpp: a test folder holds tests; a folder of helpers is named "
      "in ORMALINE_TEST_HELPER_FOLDERS (tests/CMakeLists.txt)")
  endif()
  ormaline_layers_below(${layer} below)
  set(layers "")
  foreach(linked IN ITEMS ${layer} ${below})
    if(TARGET ${linked})
      list(APPEND layers ${linked})
    endif()
  endforeach()
  # The fakes stand in for the services: a test of the services or a layer above may bind them.
  if(TARGET fakes AND "services" IN_LIST layers)
    list(APPEND layers fakes)
  endif()
  set(target test_${leaf})
  add_executable(${target} ${sources})
  ormaline_test_compile_flags(${target} "${layers}")
  # Half of a small test file's compile went to reading gtest and the standard headers: the tests
  # share them precompiled.
  ormaline_test_headers()
  target_precompile_headers(${target} REUSE_FROM test_headers)
  file(GLOB has_main ${dir}/main.cpp)
  if(NOT has_main)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  # A build of a few layers (ORMALINE_BUILD_LAYERS) has no program.
  if(TARGET ormaline)
    target_compile_definitions(${target} PRIVATE ORMALINE_BINARY="$<TARGET_FILE:ormaline>")
  endif()
  if(layer STREQUAL "host")
    add_dependencies(${target} ormaline)
  endif()
  # Folders listed in ORMALINE_SERIAL_TEST_FOLDERS hold tests that need the machine to themselves.
  # They are the longest too: a slow machine gets them more time, never a red run.
  set(serial "")
  set(timeout 120)
  if(leaf IN_LIST ORMALINE_SERIAL_TEST_FOLDERS)
    set(serial RUN_SERIAL TRUE)
    set(timeout 290)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "ORMALINE_TEST=1" ${serial})
endfunction()
