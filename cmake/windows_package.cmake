# The Windows build made with MinGW-w64: the programs' DLLs beside them in the build folder (so they
# run there, under Wine too), and korin-windows-x64.zip, the folder a player unpacks and starts:
# korin.exe, the DLLs it loads and nothing else, tpabj.dat, the bundled font, an empty replay\, the
# read-me and the licence of every library and the font that come with it.
get_filename_component(korin_compiler_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
find_program(KORIN_OBJDUMP NAMES ${KORIN_MINGW_PREFIX}-objdump objdump HINTS ${korin_compiler_bin} REQUIRED)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE korin_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(korin_runtime_dir ${korin_winpthread} DIRECTORY)
set(KORIN_DLL_SEARCH "${KORIN_DEPS_PREFIX}/bin|${korin_runtime_dir}")
set(KORIN_COPY_DLLS ${CMAKE_SOURCE_DIR}/cmake/copy_windows_dlls.cmake)

add_custom_target(korin_windows_dlls ALL
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KORIN_OBJDUMP}
            "-DPROGRAMS=$<TARGET_FILE:korin>|$<TARGET_FILE:korin-headless>|$<TARGET_FILE:korin-pack>"
            "-DSEARCH=${KORIN_DLL_SEARCH}" -DDEST=${CMAKE_BINARY_DIR} -P ${KORIN_COPY_DLLS}
    DEPENDS korin korin-headless korin-pack ${KORIN_COPY_DLLS}
    COMMENT "Copying the DLLs the Windows programs load"
    VERBATIM)

set(korin_zip_dir ${CMAKE_BINARY_DIR}/korin-windows-x64)
set(korin_licences ${korin_zip_dir}/licences)
add_custom_target(korin_windows_zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${korin_zip_dir} ${CMAKE_BINARY_DIR}/korin-windows-x64.zip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${korin_zip_dir}/replay ${korin_licences}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:korin> ${CMAKE_BINARY_DIR}/tpabj.dat
            ${CMAKE_BINARY_DIR}/korin-font.otf ${korin_zip_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${korin_zip_dir}/README.txt
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KORIN_OBJDUMP} -DPROGRAMS=$<TARGET_FILE:korin>
            "-DSEARCH=${KORIN_DLL_SEARCH}" -DDEST=${korin_zip_dir} -DLIST=OFF -P ${KORIN_COPY_DLLS}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORIN_DEPS_PREFIX}/licences ${korin_licences}
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-x86-64-dev/copyright
            ${korin_licences}/mingw-w64-runtime.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
            ${korin_licences}/gcc-runtime.txt
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-noto-cjk/copyright ${korin_licences}/fonts-noto-cjk.txt
    COMMAND ${CMAKE_COMMAND} -E tar cf korin-windows-x64.zip --format=zip korin-windows-x64
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS korin korin_assets korin_font ${KORIN_COPY_DLLS} ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
    COMMENT "Making korin-windows-x64.zip"
    VERBATIM)
