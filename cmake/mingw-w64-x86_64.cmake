# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# so std::thread and std::mutex work): g++-mingw-w64-x86-64-posix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OQ_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${OQ_MINGW_PREFIX}-gcc-posix ${OQ_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${OQ_MINGW_PREFIX}-g++-posix ${OQ_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${OQ_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OQ_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(OQ_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(OQ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OQ_WINE})
endif()
