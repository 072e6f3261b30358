# The browser build: korin.js and korin.wasm, and the folder of static files a host serves as it is
# (build-web/korin-web): the page, the program, the archive, the bundled face and the licences.
target_link_options(korin PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sFORCE_FILESYSTEM=1
    -sEXPORTED_RUNTIME_METHODS=FS -sMIN_WEBGL_VERSION=1 -lidbfs.js
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-functions.json")
# emcc's optimiser needs acorn from /usr/share/nodejs (see web-cross.cmake).
set_property(TARGET korin PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH}")
# JavaScript helpers SDL's browser code calls: the audio context resumed at the first key or click
# (browsers start it paused), and calls through function pointers. In a file, where no shell or make
# touches the dollar signs.
file(WRITE ${CMAKE_BINARY_DIR}/web-library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

set(korin_site ${CMAKE_BINARY_DIR}/korin-web)
add_custom_target(korin_web_site ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${korin_site}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${korin_site}/licences
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/icons/korin-64.png ${korin_site}/korin-icon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/korin.html $<TARGET_FILE:korin>
            $<TARGET_FILE_DIR:korin>/korin.wasm ${CMAKE_BINARY_DIR}/tpabj.dat ${CMAKE_BINARY_DIR}/korin-font.otf
            ${korin_site}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORIN_DEPS_PREFIX}/licences ${korin_site}/licences
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-noto-cjk/copyright ${korin_site}/licences/fonts-noto-cjk.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/emscripten/copyright ${korin_site}/licences/emscripten.txt
    DEPENDS korin korin_assets korin_font ${CMAKE_SOURCE_DIR}/web/korin.html
    COMMENT "Making the page's folder korin-web"
    VERBATIM)
