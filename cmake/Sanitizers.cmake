# Sanitizer and fuzzer instrumentation for everything built after this file is included: our
# code, the framework's modules and the tests (QM_SANITIZERS, QM_FUZZ).

if(QM_SANITIZERS)
    add_compile_options(-fsanitize=${QM_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${QM_SANITIZERS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # The instrumented plug-ins take the system linker a quarter of an hour each.
        add_link_options(-fuse-ld=lld)
    endif()
endif()
# The sanitizer builds link several large binaries: line tables are all their reports need, and
# lld links the executables in seconds where the default linker takes minutes. (The plug-in
# modules keep the default linker, which leaves the sanitizer runtime to the host executable.)
if((QM_SANITIZERS OR QM_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
    find_program(qm_lld NAMES ld.lld)
    if(qm_lld)
        add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fuse-ld=lld>)
    endif()
endif()
if(QM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QM_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The sanitizer runtime lives in the executable that loads an instrumented plug-in module.
function(qm_sanitized_plugin_modules)
    if(NOT QM_SANITIZERS)
        return()
    endif()
    foreach(module IN LISTS ARGN)
        if(TARGET ${module})
            target_link_options(${module} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()
endfunction()
