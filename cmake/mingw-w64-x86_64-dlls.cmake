# Cross-compiling for 64-bit Windows against shared libraries (Qt, GDAL and the rest, each a DLL),
# used by scripts/windows-package.sh for the libraries it builds and for the desktop programs.
# The same compilers as mingw-w64-x86_64.cmake, but the programs are linked dynamically: Qt's DLLs
# use the MinGW runtime DLLs (libstdc++, libgcc, winpthread), and a program that carried a second,
# static copy of that runtime could not pass exceptions or standard types to them safely.
# The installed libraries are found through KELVARA_WINDOWS_PREFIXES (an environment variable, so
# CMake's own trial builds see it too): a list of install folders, separated by ';'.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
if(DEFINED ENV{KELVARA_WINDOWS_PREFIXES})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{KELVARA_WINDOWS_PREFIXES})
endif()
