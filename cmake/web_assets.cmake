# The browser build's tpabj.dat: the default build's asset folder with the music encoded at 64 kbit/s
# instead of 128, packed with the configured key by that build's own tools. The music is most of the
# archive, and the page's whole download has to stay small.
set(KORIN_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The default build, whose asset folder and tools make the archive")
set(korin_native_assets ${KORIN_NATIVE_BUILD}/tpabj)
set(korin_web_assets ${CMAKE_BINARY_DIR}/tpabj)
if(NOT EXISTS ${KORIN_NATIVE_BUILD}/korin-assetgen OR NOT EXISTS ${KORIN_NATIVE_BUILD}/korin-pack)
    message(FATAL_ERROR "The browser build takes its assets from the default build: build that first (make build)")
endif()
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/tpabj.dat
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${korin_web_assets}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${korin_native_assets} ${korin_web_assets}
    COMMAND ${KORIN_NATIVE_BUILD}/korin-assetgen --music 64 ${korin_web_assets}
    COMMAND ${KORIN_NATIVE_BUILD}/korin-pack ${korin_web_assets} ${CMAKE_BINARY_DIR}/tpabj.dat
    DEPENDS ${KORIN_NATIVE_BUILD}/tpabj.dat ${KORIN_NATIVE_BUILD}/korin-assetgen
    COMMENT "Making the page's tpabj.dat from ${korin_native_assets}"
    VERBATIM)
add_custom_target(korin_assets ALL DEPENDS ${CMAKE_BINARY_DIR}/tpabj.dat)
