# Helpers shared by every folder's CMakeLists.txt.
#
# Sources of a library are the *.cpp files of its folder (or of the SUBDIRS given); tests are the
# tests/*_test.cpp files beside them, linked into one test program per library.

function(_vrnl_collect_sources out)
  if(ARGN)
    set(dirs)
    foreach(sub ${ARGN})
      list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    endforeach()
  else()
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir ${dirs})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A library of the platform layer: our stand-in for the operating system, one copy per process,
# so its symbols stay visible to every component that links it.
#   vrnl_platform_library(NAME [SUBDIRS dir...] [DEPS lib...])
function(vrnl_platform_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  _vrnl_collect_sources(sources ${ARG_SUBDIRS})
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A static library of the system's own code, compiled into each component that uses it (each
# component then keeps its own copy of its singletons).
#   vrnl_static_library(NAME [SUBDIRS dir...] [DEPS lib...])
function(vrnl_static_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  _vrnl_collect_sources(sources ${ARG_SUBDIRS})
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# A deliverable shared library (COM server, extension or resource library): no "lib" prefix,
# hidden visibility, only its entry points exported.
#   vrnl_component(NAME [SOURCES ...] [SUBDIRS dir...] [DEPS lib...] [DESTINATION dir])
function(vrnl_component name)
  cmake_parse_arguments(ARG "" "DESTINATION" "SOURCES;SUBDIRS;DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    _vrnl_collect_sources(sources ${ARG_SUBDIRS})
  endif()
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION ${VRNL_COMPONENTS_DIR})
  endif()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON LIBRARY_OUTPUT_DIRECTORY ${ARG_DESTINATION})
endfunction()

# Headers of nearly every test object, compiled once for all test programs: the programs reuse
# the precompiled header of this library, which therefore takes their flags.
function(_vrnl_test_pch)
  if(TARGET vrnl_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/vrnl_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own object: empty.\n")
  add_library(vrnl_test_pch OBJECT ${source})
  _vrnl_test_flags(vrnl_test_pch)
  target_link_libraries(vrnl_test_pch PRIVATE GTest::gmock GTest::gtest)
  target_precompile_headers(vrnl_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h> <filesystem>
                            <functional> <map> <memory> <string> <vector>)
endfunction()

# What every test object is compiled with. All take -fPIC, as Qt asks of its users, so that one
# precompiled header fits them all (GCC refuses one made for -fPIC in a -fPIE object).
function(_vrnl_test_flags name)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fPIC)
  target_compile_definitions(${name} PRIVATE VRNL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             VRNL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12, once it optimises, takes std::string's copies and concatenations inlined from
    # libstdc++ for accesses out of bounds, beyond the largest object or past their source
    # (-Warray-bounds, -Wstringop-overflow, -Wstringop-overread). Test code builds strings that
    # way throughout: an optimised build of the tests reports it in some sixty files, different
    # ones at -O2 and -O3.
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
  separate_arguments(flags UNIX_COMMAND "${VRNL_TEST_CXX_FLAGS}")
  target_compile_options(${name} PRIVATE ${flags})
endfunction()

# The test program of this folder: tests/*_test.cpp plus EXTRA sources. Its tests are registered
# with ctest, but for the halves of fixtures named ...Side, which other tests start as processes
# of their own.
#   vrnl_tests(NAME [EXTRA src...] [DEPS lib...])
function(vrnl_tests name)
  if(NOT VRNL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "EXTRA;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  _vrnl_test_pch()
  add_executable(${name} ${sources} ${ARG_EXTRA})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  _vrnl_test_flags(${name})
  target_precompile_headers(${name} REUSE_FROM vrnl_test_pch)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-*Side.*"
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Leaves out of the default build the test support under DIR (for a configure without tests):
# programs and libraries built into the tests' folder, or whose own sources (generated ones
# aside) all lie in tests/ or testing/ folders.
function(vrnl_leave_test_support_out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(test_support TRUE)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      if(NOT source MATCHES "/(tests|testing)/" AND NOT source MATCHES "^${CMAKE_BINARY_DIR}/")
        set(test_support FALSE)
      endif()
    endforeach()
    foreach(property RUNTIME_OUTPUT_DIRECTORY LIBRARY_OUTPUT_DIRECTORY)
      get_target_property(output ${target} ${property})
      if(output MATCHES "^${CMAKE_BINARY_DIR}/tests(/|$)")
        set(test_support TRUE)
      endif()
    endforeach()
    if(test_support)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vrnl_leave_test_support_out(${subdir})
  endforeach()
endfunction()

# A Google Benchmark program from bench/.
#   vrnl_bench(NAME SOURCES src... [DEPS lib...])
function(vrnl_bench name)
  if(NOT VRNL_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# A libFuzzer target from fuzz/, built only with -DVRNL_FUZZ=ON and clang. Its seed corpus is
# fuzz/corpus/NAME/ (inputs the system wrote, and inputs that once found a fault); a test runs
# the target over it once.
#   vrnl_fuzz(NAME SOURCES src... [DEPS lib...])
function(vrnl_fuzz name)
  if(NOT VRNL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  if(IS_DIRECTORY ${corpus})
    add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${corpus})
  endif()
endfunction()
