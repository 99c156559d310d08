# The data build: everything the show reads, made from code into ${CMAKE_BINARY_DIR}/data.
#
#   1. velmora-forge writes every source asset into data/assets (the music into data/)
#   2. velmora --precalc computes the scenes' tables and palettes from them, in place
#   3. the assets are packed into data/velmora.dat
#   4. velmora-forge --check verifies the archive against the manifest
#
# It runs again when the forge, the show or the packer changes, or when one of its files is
# missing (all of them are outputs, so a deleted module is made again).
set(VELMORA_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(VELMORA_ASSET_DIR ${VELMORA_DATA_DIR}/assets)
file(MAKE_DIRECTORY ${VELMORA_DATA_DIR})

add_custom_command(
  OUTPUT ${VELMORA_DATA_DIR}/data.stamp ${VELMORA_DATA_DIR}/velmora.dat
         ${VELMORA_DATA_DIR}/velmora.s3m ${VELMORA_DATA_DIR}/velmora-timeline.txt
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELMORA_ASSET_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_ASSET_DIR}
  COMMAND $<TARGET_FILE:velmora-forge> --music-dir ${VELMORA_DATA_DIR} ${VELMORA_ASSET_DIR}
  COMMAND $<TARGET_FILE:velmora> --precalc ${VELMORA_ASSET_DIR}
  COMMAND $<TARGET_FILE:velmora-pack> pack ${VELMORA_ASSET_DIR} ${VELMORA_DATA_DIR}/velmora.dat
  COMMAND $<TARGET_FILE:velmora-forge> --check ${VELMORA_DATA_DIR}/velmora.dat
  COMMAND ${CMAKE_COMMAND} -E touch ${VELMORA_DATA_DIR}/data.stamp
  # The marker files of development mode are looked for here: there are none, so every
  # scene's precalc runs.
  WORKING_DIRECTORY ${VELMORA_DATA_DIR}
  DEPENDS velmora-forge velmora velmora-pack
  COMMENT "Forging, precalculating, packing and checking the show's data"
  VERBATIM)
add_custom_target(data ALL DEPENDS ${VELMORA_DATA_DIR}/data.stamp ${VELMORA_DATA_DIR}/velmora.dat
                                   ${VELMORA_DATA_DIR}/velmora.s3m
                                   ${VELMORA_DATA_DIR}/velmora-timeline.txt)
