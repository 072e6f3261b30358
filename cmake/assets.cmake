# Builds build/tpabj.dat: the asset folder is packed with the configured key.
# KORIN_ASSET_DIR is the folder packed; it holds the stage files until the generated art arrives.
set(KORIN_ASSET_DIR ${CMAKE_BINARY_DIR}/tpabj)
file(GLOB KORIN_STAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/stages/*.stg)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/tpabj.dat
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORIN_ASSET_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORIN_ASSET_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/stages ${KORIN_ASSET_DIR}
    COMMAND korin-pack ${KORIN_ASSET_DIR} ${CMAKE_BINARY_DIR}/tpabj.dat
    DEPENDS korin-pack ${KORIN_STAGE_FILES}
    COMMENT "Packing tpabj.dat")
add_custom_target(korin_assets ALL DEPENDS ${CMAKE_BINARY_DIR}/tpabj.dat)
