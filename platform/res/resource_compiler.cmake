# Building resource tables with vrnlrc (the program is built in this folder; a target named by
# the functions resolves wherever they are called).

# The generated resource table of NAME from MANIFEST (see compiler/vrnlrc.cpp), in OUT.
function(_vrnl_resource_source name manifest out)
  get_filename_component(manifest ${manifest} ABSOLUTE)
  get_filename_component(folder ${manifest} DIRECTORY)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
  add_custom_command(OUTPUT ${generated} COMMAND vrnlrc ${manifest} ${generated}
                     DEPENDS vrnlrc ${inputs} COMMENT "Compiling the resources of ${name}"
                     VERBATIM)
  set(${out} ${generated} PARENT_SCOPE)
endfunction()

# Adds the resources of MANIFEST to the library TARGET (e.g. a COM server's registration script).
#   vrnl_add_resources(TARGET MANIFEST file)
function(vrnl_add_resources target)
  cmake_parse_arguments(ARG "" "MANIFEST" "" ${ARGN})
  _vrnl_resource_source(${target} ${ARG_MANIFEST} generated)
  target_sources(${target} PRIVATE ${generated})
endfunction()

# A resource library built from MANIFEST and the exports in SOURCES.
#   vrnl_resource_library(NAME MANIFEST file [SOURCES src...] [DESTINATION dir])
function(vrnl_resource_library name)
  cmake_parse_arguments(ARG "" "MANIFEST;DESTINATION" "SOURCES" ${ARGN})
  _vrnl_resource_source(${name} ${ARG_MANIFEST} generated)
  set(destination)
  if(ARG_DESTINATION)
    set(destination DESTINATION ${ARG_DESTINATION})
  endif()
  vrnl_component(${name} SOURCES ${generated} ${ARG_SOURCES} DEPS vrnlwin ${destination})
endfunction()
