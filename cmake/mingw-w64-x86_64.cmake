# Cross-builds the portable layers for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix: the threads model that std::thread needs).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLBOOK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLBOOK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLBOOK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLBOOK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw tree only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLBOOK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtime with them, so that Wine (or Windows) needs
# no mingw DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
