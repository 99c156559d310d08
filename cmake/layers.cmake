# velmora_layer(NAME [DEPENDS library...] [EXCLUDE file.cpp...])
#
# Declares the library NAME of the source folder being configured: every .cpp of the folder
# but those listed after EXCLUDE (none: a header-only INTERFACE library), linked PRIVATE to the
# layers below it listed after DEPENDS (other targets, such as PNG::PNG, may be listed there
# too). EXCLUDE leaves out the files of the other build (native or web).
#
# The direction of the layers is enforced by the include paths: a folder's headers are reached
# as "<folder>/<name>.h" (for instance "effects/foc/fire.h") only through the library's own
# include root, a directory in the build tree holding one link to the folder. A library sees the
# roots of the libraries it links and no others, so an include against the direction (or of a
# layer not declared) does not build.
function(velmora_layer name)
  cmake_parse_arguments(LAYER "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  velmora_include_link(${root}/${folder} ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${LAYER_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PRIVATE ${LAYER_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${LAYER_DEPENDS})
  endif()
endfunction()

# Makes `link` a symbolic link to `target` (a folder or a single header).
function(velmora_include_link link target)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()
