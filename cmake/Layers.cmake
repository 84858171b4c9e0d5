# A layer is one static library made of every source below its folders. New files join their
# layer without touching the build. Components register themselves by type name from static
# initialisers, so the layers are linked whole (a plain archive would drop those objects).

set(ORMALINE_WARNINGS -Wall -Wextra -Wpedantic)
if(ORMALINE_WERROR)
  list(APPEND ORMALINE_WARNINGS -Werror)
endif()

function(ormaline_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A layer whose folders are still empty is an interface target, so callers link it all the same.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    return()
  endif()
  add_library(${name}_objs STATIC ${sources})
  target_include_directories(${name}_objs PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name}_objs PRIVATE ${ORMALINE_WARNINGS})
  target_compile_definitions(${name}_objs PUBLIC
    ORMALINE_RESOURCES_DIR="${ORMALINE_RESOURCES_DIR}")
  target_link_libraries(${name}_objs PUBLIC ${L_DEPS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objs>")
endfunction()

# A test program per folder below tests/: every .cpp in it, linked with gtest_main unless the
# folder brings its own main. The folder's name starts with the layer it tests
# (engine_, services_, qz_, product_, host_): it links that layer and those below it only.
# Each test case runs in its own process.
function(ormaline_test_folder dir)
  get_filename_component(leaf ${dir} NAME)
  string(REGEX MATCH "^[a-z]+" layer ${leaf})
  if(layer STREQUAL "engine")
    set(layers engine)
  elseif(layer STREQUAL "services")
    set(layers services engine)
  elseif(layer STREQUAL "qz")
    set(layers qz services engine)
  else()
    set(layers product qz services engine)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${leaf})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${ORMALINE_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${layers} GTest::gtest GTest::gmock)
  file(GLOB has_main ${dir}/main.cpp)
  if(NOT has_main)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${target} PRIVATE
    ORMALINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORMALINE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    ORMALINE_BINARY="$<TARGET_FILE:ormaline>")
  if(layer STREQUAL "host")
    add_dependencies(${target} ormaline)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "ORMALINE_TEST=1")
endfunction()
