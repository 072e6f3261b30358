# The sanitizer build (KORIN_SANITIZE): AddressSanitizer, its leak check and UndefinedBehaviorSanitizer
# on every target. Every program also links the defaults of cmake/sanitizer_defaults.c.in: libraries
# stay loaded (so a leak inside one is named), the committed .lsan-suppressions apply, and the first
# report ends the program.
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)

# The suppression file as one C string, comment lines and blank lines left out.
set(KORIN_LSAN_SUPPRESSIONS_FILE ${CMAKE_SOURCE_DIR}/.lsan-suppressions)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORIN_LSAN_SUPPRESSIONS_FILE})
file(STRINGS ${KORIN_LSAN_SUPPRESSIONS_FILE} korin_lsan_lines)
set(KORIN_LSAN_SUPPRESSIONS "\"\"")
foreach(line ${korin_lsan_lines})
    string(STRIP "${line}" line)
    if(line AND NOT line MATCHES "^#")
        string(REPLACE "\\" "\\\\" line "${line}")
        string(REPLACE "\"" "\\\"" line "${line}")
        string(APPEND KORIN_LSAN_SUPPRESSIONS "\n        \"${line}\\n\"")
    endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/sanitizer_defaults.c.in ${CMAKE_BINARY_DIR}/sanitizer_defaults.c @ONLY)

# Added to every executable once the whole project is read.
function(korin_add_sanitizer_defaults dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${t} PRIVATE ${CMAKE_BINARY_DIR}/sanitizer_defaults.c)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        korin_add_sanitizer_defaults(${sub})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korin_add_sanitizer_defaults ${CMAKE_SOURCE_DIR})
