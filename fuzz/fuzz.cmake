# The libFuzzer targets (KORIN_FUZZ, clang, normally with KORIN_SANITIZE): build/fuzz/fuzz_<name>.
# Each has a seed corpus in fuzz/corpus/<name> and the inputs of the crashes it found in
# fuzz/regressions/<name>. The test command runs every regression input once and a short fuzzing
# run of each target (KORIN_FUZZ_SECONDS); scripts/fuzz-long.sh runs them for as long as asked.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KORIN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(KORIN_FUZZ_SECONDS 20 CACHE STRING "Length of each fuzz target's run in the test command, in seconds")

set(KORIN_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(KORIN_FUZZ_TARGETS stage save archive wiimote script)
if(EXISTS ${KORIN_FUZZ_DIR}/replay_fuzz.cpp)
    list(APPEND KORIN_FUZZ_TARGETS replay)
endif()

pkg_check_modules(FUZZ_SODIUM REQUIRED IMPORTED_TARGET libsodium)

foreach(name ${KORIN_FUZZ_TARGETS})
    set(target fuzz_${name})
    add_executable(${target} ${KORIN_FUZZ_DIR}/${name}_fuzz.cpp)
    target_include_directories(${target} PRIVATE ${KORIN_FUZZ_DIR})
    target_link_libraries(${target} PRIVATE korin_core)
    target_compile_definitions(${target} PRIVATE KORIN_FUZZ_DEFAULT_ARCHIVE="${CMAKE_BINARY_DIR}/tpabj.dat")
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(${target} korin_assets)

    # Crashes found earlier stay fixed: each saved input runs once.
    file(GLOB regressions CONFIGURE_DEPENDS ${KORIN_FUZZ_DIR}/regressions/${name}/*)
    if(regressions)
        add_test(NAME fuzz.${name}.regressions COMMAND ${target} -runs=1 ${regressions})
        set_tests_properties(fuzz.${name}.regressions PROPERTIES LABELS fuzz)
    endif()
    # A short run from the seed corpus; what it learns goes to the build folder, never to the repo.
    set(work ${CMAKE_BINARY_DIR}/fuzz/corpus-${name})
    file(MAKE_DIRECTORY ${work})
    add_test(NAME fuzz.${name}.short
        COMMAND ${target} -max_total_time=${KORIN_FUZZ_SECONDS} -print_final_stats=1 -timeout=30
                -rss_limit_mb=4096 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}- ${work}
                ${KORIN_FUZZ_DIR}/corpus/${name})
    set_tests_properties(fuzz.${name}.short PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" LABELS fuzz)
endforeach()

target_sources(fuzz_script PRIVATE ${CMAKE_SOURCE_DIR}/tools/headless/script.cpp)
target_include_directories(fuzz_script PRIVATE ${CMAKE_SOURCE_DIR}/tools/headless)
target_link_libraries(fuzz_archive PRIVATE PkgConfig::FUZZ_SODIUM)
