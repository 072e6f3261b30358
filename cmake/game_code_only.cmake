# The game code alone, compiled as a check with another tool chain (the MinGW-w64 cross compiler,
# cmake/mingw-w64-x86_64.cmake): every game source, the program entry, the headless runner and the
# packer, the platform files that need no third-party library (files, the Wii Remote kit with its
# native Windows write path), and the Windows resource file. Nothing is linked: that would need SDL and the other libraries for the
# target system.
file(GLOB KORIN_CHECK_SOURCES CONFIGURE_DEPENDS
    src/app/*.cpp src/input/*.cpp src/stage/*.cpp src/player/*.cpp
    src/session/*.cpp src/menu/*.cpp src/scenery/*.cpp)
list(APPEND KORIN_CHECK_SOURCES src/main.cpp src/platform/files.cpp)
file(GLOB KORIN_CHECK_KIT_SOURCES CONFIGURE_DEPENDS src/platform/wiimote/*.cpp)
include(cmake/system_sources.cmake)
korin_system_sources(KORIN_CHECK_KIT_SOURCES)

# hidapi's header is the same on every system; the build machine's copy serves for the kit's
# hidapi transport.
find_path(KORIN_HIDAPI_INCLUDE hidapi/hidapi.h PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
if(KORIN_HIDAPI_INCLUDE)
    file(COPY ${KORIN_HIDAPI_INCLUDE}/hidapi/hidapi.h DESTINATION ${CMAKE_BINARY_DIR}/hidapi-header/hidapi)
else()
    message(WARNING "hidapi/hidapi.h not found: the kit's hidapi transport is left out of the check")
    list(FILTER KORIN_CHECK_KIT_SOURCES EXCLUDE REGEX "transport_hid(_win32|_posix)?\\.cpp$")
endif()

if(MSVC)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:/W3;/utf-8;/permissive-;/Zc:__cplusplus>")
else()
    add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()
if(WIN32)
    add_compile_definitions(_USE_MATH_DEFINES)
endif()

add_library(korin_game_check STATIC ${KORIN_CHECK_SOURCES})
target_include_directories(korin_game_check PRIVATE src)
target_compile_options(korin_game_check PRIVATE $<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-fno-exceptions>)

# The tools that a Windows build makes beside the game and that use no library directly.
add_library(korin_tools_check STATIC tools/headless/main.cpp tools/headless/script.cpp tools/pack/main.cpp)
target_include_directories(korin_tools_check PRIVATE src)

add_library(korin_kit_check STATIC ${KORIN_CHECK_KIT_SOURCES})
target_include_directories(korin_kit_check PRIVATE src ${CMAKE_BINARY_DIR}/hidapi-header)

if(WIN32 AND CMAKE_RC_COMPILER)
    enable_language(RC)
    add_library(korin_resource_check OBJECT packaging/windows/korin.rc)
endif()
