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

# The test program of this folder: tests/*_test.cpp plus EXTRA sources.
#   vrnl_tests(NAME [EXTRA src...] [DEPS lib...])
function(vrnl_tests name)
  cmake_parse_arguments(ARG "" "" "EXTRA;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_EXTRA})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VRNL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             VRNL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
