# Cross-build for 64-bit Windows with Debian's posix-thread mingw-w64 compilers.
# JUCE's CMake package and its native juceaide come from the build machine (pass JUCE_DIR);
# every library and header the plug-in links comes from the target's folders or the prefix of
# libraries built for it (QM_WIN_PREFIX).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(qm_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${qm_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qm_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${qm_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${qm_triple} ${QM_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages are searched on the build machine too, so that JUCE's own package is found.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Static archives only: an import library would make the DLL depend on another DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(ENV{PKG_CONFIG_LIBDIR} "${QM_WIN_PREFIX}/lib/pkgconfig:/usr/${qm_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
