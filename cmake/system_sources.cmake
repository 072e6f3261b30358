# korin_system_sources(LIST): keeps in LIST the *_win32.cpp files when building for Windows and the
# *_posix.cpp files otherwise.
function(korin_system_sources list)
    if(WIN32)
        list(FILTER ${list} EXCLUDE REGEX "_posix\\.cpp$")
    else()
        list(FILTER ${list} EXCLUDE REGEX "_win32\\.cpp$")
    endif()
    set(${list} ${${list}} PARENT_SCOPE)
endfunction()
