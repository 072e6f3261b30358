# The Windows build made here (preset windows-cross): the MinGW-w64 cross compiler with the
# libraries that scripts/build-deps.sh builds from Debian's source packages. `make windows` passes
# their prefix; without it the script is run here (it only prints the prefix once it is built).
if(NOT KORIN_DEPS_PREFIX)
    get_filename_component(korin_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
    execute_process(COMMAND ${korin_source_dir}/scripts/build-deps.sh windows
                    OUTPUT_VARIABLE KORIN_DEPS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${KORIN_DEPS_PREFIX}")
        message(FATAL_ERROR "scripts/build-deps.sh windows failed")
    endif()
    set(KORIN_DEPS_PREFIX ${KORIN_DEPS_PREFIX} CACHE PATH "Prefix of the libraries built for Windows" FORCE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_PREFIX_PATH ${KORIN_DEPS_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${KORIN_DEPS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
