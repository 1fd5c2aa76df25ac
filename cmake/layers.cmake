# Where the layers publish their headers.
set(XELVANTIS_INCLUDE ${PROJECT_BINARY_DIR}/include)

# src/ itself is on no include path. Each layer publishes a directory that holds only a link to its
# own folder, so a file can include the layers that its library links and no others.
function(xelvantis_publish_headers folder result)
  string(REPLACE "/" "-" layer ${folder})
  set(include_root ${XELVANTIS_INCLUDE}/${layer})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${include_root}/${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${include_root}/${folder} SYMBOLIC)
  set(${result} ${include_root} PARENT_SCOPE)
endfunction()

# xelvantis_layer(<folder> [<library>...])
#
# Makes the sources under src/<folder> one static library, named like the folder with "-" for "/".
function(xelvantis_layer folder)
  string(REPLACE "/" "-" layer ${folder})
  xelvantis_publish_headers(${folder} include_root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(${layer} STATIC ${sources})
  target_include_directories(${layer} PUBLIC ${include_root})
  target_link_libraries(${layer} PUBLIC ${ARGN})
endfunction()
