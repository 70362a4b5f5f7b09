# What a Windows binary links besides the framework's modules, so that it imports only Windows'
# own DLLs.
#   qm_windows_runtime    the C and C++ runtimes inside the binary (anything that runs under Wine)
#   qm_windows_libraries  also zlib, libpng and libjpeg: anything built from the framework's modules
if(NOT WIN32)
    return()
endif()

add_library(qm_windows_runtime INTERFACE)
if(MINGW)
    target_link_options(qm_windows_runtime INTERFACE -static -static-libgcc -static-libstdc++
        $<$<CONFIG:Release>:-s>)
endif()

# Debian's JUCE leaves zlib, libpng and libjpeg to the system; on Windows the plug-in carries
# them, built static for the target (scripts/build-windows.sh).
find_library(qm_win_png NAMES png16 png REQUIRED)
find_library(qm_win_jpeg NAMES jpeg REQUIRED)
# zlib by its archive's name: the platform's library suffixes put the import library
# (libz.dll.a, which needs zlib1.dll at run time) before the static one.
find_library(qm_win_zlib_static NAMES libz.a REQUIRED)
foreach(lib IN ITEMS ${qm_win_png} ${qm_win_jpeg} ${qm_win_zlib_static})
    if(lib MATCHES "\\.dll\\.a$")
        message(FATAL_ERROR "${lib} is an import library: the plug-in would need its DLL")
    endif()
endforeach()
find_path(qm_win_png_include png.h REQUIRED)
add_library(qm_windows_libraries INTERFACE)
target_include_directories(qm_windows_libraries SYSTEM INTERFACE "${qm_win_png_include}")
target_link_libraries(qm_windows_libraries INTERFACE ${qm_win_png} ${qm_win_jpeg} ${qm_win_zlib_static}
    qm_windows_runtime)
