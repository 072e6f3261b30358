# Builds build/tpabj.dat: korin-assetgen writes the asset folder (pictures, sounds, music and the stage
# files of assets/stages), then korin-pack packs it with the configured key. Both run again whenever the
# generator (so any of its sources) or a stage file changed.
set(KORIN_ASSET_DIR ${CMAKE_BINARY_DIR}/tpabj)
file(GLOB KORIN_STAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/stages/*.stg)
if(KORIN_SHARED_ARCHIVE AND EXISTS ${KORIN_SHARED_ARCHIVE})
    # Another build's archive and asset folder (the sanitizer build takes the default build's): the
    # bytes are the same, and generating them under the sanitizers would cost minutes.
    get_filename_component(korin_shared_dir ${KORIN_SHARED_ARCHIVE} DIRECTORY)
    add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/tpabj.dat
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORIN_ASSET_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${korin_shared_dir}/tpabj ${KORIN_ASSET_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy ${KORIN_SHARED_ARCHIVE} ${CMAKE_BINARY_DIR}/tpabj.dat
        DEPENDS ${KORIN_SHARED_ARCHIVE}
        COMMENT "Taking tpabj.dat from ${korin_shared_dir}"
        VERBATIM)
elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "A cross build takes the asset archive of the build machine's own build: build that "
                        "first (cmake --preset default && cmake --build --preset default), or set "
                        "KORIN_SHARED_ARCHIVE to a tpabj.dat with its tpabj/ folder beside it")
else()
    if(KORIN_SHARED_ARCHIVE)
        message(WARNING "${KORIN_SHARED_ARCHIVE} does not exist yet: this build generates its own tpabj.dat")
    endif()
    add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/tpabj.dat
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORIN_ASSET_DIR}
        COMMAND korin-assetgen --stages ${CMAKE_SOURCE_DIR}/assets/stages ${KORIN_ASSET_DIR}
        COMMAND korin-pack ${KORIN_ASSET_DIR} ${CMAKE_BINARY_DIR}/tpabj.dat
        DEPENDS korin-assetgen korin-pack ${KORIN_STAGE_FILES}
        COMMENT "Generating and packing tpabj.dat"
        VERBATIM)
endif()
add_custom_target(korin_assets ALL DEPENDS ${CMAKE_BINARY_DIR}/tpabj.dat)

# `cmake --build --preset default --target korin_asset_review` writes asset-review.png (sprites, tiles,
# banners, effects enlarged on a checkerboard) and asset-review-screens.png (screens and backgrounds) for
# a look by eye.
add_custom_target(korin_asset_review
    COMMAND korin-assetgen --review ${KORIN_ASSET_DIR} ${CMAKE_BINARY_DIR}/asset-review.png
    DEPENDS korin_assets
    COMMENT "Writing asset-review.png and asset-review-screens.png"
    VERBATIM)
