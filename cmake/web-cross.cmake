# The browser build (preset web): Debian's emscripten with the libraries that scripts/build-deps.sh
# builds from Debian's source packages. `make web` passes their prefix; without it the script is run
# here (it only prints the prefix once it is built).
if(NOT KORIN_DEPS_PREFIX)
    get_filename_component(korin_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
    execute_process(COMMAND ${korin_source_dir}/scripts/build-deps.sh web
                    OUTPUT_VARIABLE KORIN_DEPS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${KORIN_DEPS_PREFIX}")
        message(FATAL_ERROR "scripts/build-deps.sh web failed")
    endif()
    set(KORIN_DEPS_PREFIX ${KORIN_DEPS_PREFIX} CACHE PATH "Prefix of the libraries built for the browser" FORCE)
endif()
find_program(KORIN_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${KORIN_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE korin_emscripten_root
                OUTPUT_STRIP_TRAILING_WHITESPACE)
include(${korin_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH ${KORIN_DEPS_PREFIX})
set(CMAKE_PREFIX_PATH ${KORIN_DEPS_PREFIX})
# The SDL add-on libraries install pkg-config files only when built shared: the static ones get
# theirs here.
set(korin_pc_dir ${CMAKE_BINARY_DIR}/deps-pkgconfig)
foreach(entry "SDL2_image|sdl2" "SDL2_mixer|sdl2" "SDL2_ttf|sdl2 freetype2")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 requires)
    if(NOT EXISTS ${KORIN_DEPS_PREFIX}/lib/pkgconfig/${name}.pc)
        file(WRITE ${korin_pc_dir}/${name}.pc "prefix=${KORIN_DEPS_PREFIX}
Name: ${name}
Description: ${name}, static
Version: 2
Requires: ${requires}
Libs: -L\${prefix}/lib -l${name}
Cflags: -I\${prefix}/include/SDL2
")
    endif()
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${KORIN_DEPS_PREFIX}/lib/pkgconfig:${korin_pc_dir})
set(ENV{PKG_CONFIG_PATH} "")
# emcc's optimiser needs acorn, which Debian keeps in /usr/share/nodejs (node-acorn): a Node.js not
# from Debian does not look there. Set for the checks here; web_site.cmake passes it to the link.
set(ENV{NODE_PATH} "/usr/share/nodejs:$ENV{NODE_PATH}")
