# korin_system_sources(LIST): keeps in LIST the *_win32.cpp files when building for Windows and the
# *_posix.cpp files otherwise. In the browser (Emscripten) a file NAME_web.cpp takes the place of
# NAME_posix.cpp or NAME_native.cpp (what every other system shares).
function(korin_system_sources list)
    if(WIN32)
        list(FILTER ${list} EXCLUDE REGEX "_(posix|web)\\.cpp$")
    elseif(EMSCRIPTEN)
        list(FILTER ${list} EXCLUDE REGEX "_win32\\.cpp$")
        set(web ${${list}})
        list(FILTER web INCLUDE REGEX "_web\\.cpp$")
        foreach(file ${web})
            string(REGEX REPLACE "_web\\.cpp$" "" stem ${file})
            list(REMOVE_ITEM ${list} ${stem}_posix.cpp ${stem}_native.cpp)
        endforeach()
    else()
        list(FILTER ${list} EXCLUDE REGEX "_(win32|web)\\.cpp$")
    endif()
    set(${list} ${${list}} PARENT_SCOPE)
endfunction()
