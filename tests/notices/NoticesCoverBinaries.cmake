# Fails unless the notices text has a section for every library a built plug-in file links or
# embeds. Run with -DNOTICES=<notices text> -DBINARIES=<file>|<file>|...
#
# Linked: each NEEDED entry of the binary's dynamic section, matched to a section below; a library
# that is not in the table fails the check, so a newly linked library cannot ship without its
# notice. Embedded: the framework (its version string), the VST3 SDK (the VST3 entry point), the
# LV2 headers (the LV2 entry point) and the two typefaces (their names as the font files store
# them).

if(NOT NOTICES OR NOT BINARIES)
    message(FATAL_ERROR "NOTICES and BINARIES are required")
endif()
string(REPLACE "|" ";" BINARIES "${BINARIES}")
file(READ "${NOTICES}" notices)

# Section headings: a numbered line between two rules of "=".
string(REGEX MATCHALL "=+\n[0-9]+\\. [^\n]+\n=+" headings "${notices}")
set(sections "")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "=+\n[0-9]+\\. ([^\n]+)\n=+" "\\1" name "${heading}")
    list(APPEND sections "${name}")
endforeach()

# Library file name (up to ".so") -> section.
set(linked_table
    "libcurl|curl (libcurl)"
    "libpng16|libpng"
    "libjpeg|libjpeg-turbo"
    "libfreetype|FreeType"
    "libz|zlib"
    "libasound|ALSA library"
    "libsodium|libsodium"
    "libstdc++|GCC runtime libraries"
    "libgcc_s|GCC runtime libraries"
    "libc|GNU C Library"
    "libm|GNU C Library"
    "libpthread|GNU C Library"
    "libdl|GNU C Library"
    "librt|GNU C Library"
    "ld-linux-x86-64|GNU C Library"
    "ld-linux-aarch64|GNU C Library")

set(failures "")
function(require_section what section)
    list(FIND sections "${section}" found)
    if(found EQUAL -1)
        set(failures "${failures}\n  ${what}: no section \"${section}\"" PARENT_SCOPE)
    endif()
endfunction()

function(utf16be text out)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "00\\1" hex "${hex}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

foreach(binary IN LISTS BINARIES)
    get_filename_component(shown "${binary}" NAME)
    if(NOT EXISTS "${binary}")
        set(failures "${failures}\n  ${shown}: not built")
        continue()
    endif()
    execute_process(COMMAND readelf -d --wide "${binary}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        set(failures "${failures}\n  ${shown}: readelf failed")
        continue()
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${dynamic}")
    set(count 0)
    foreach(entry IN LISTS needed)
        string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" soname "${entry}")
        string(REGEX REPLACE "\\.so.*$" "" stem "${soname}")
        set(section "")
        foreach(row IN LISTS linked_table)
            string(REPLACE "|" ";" row "${row}")
            list(GET row 0 key)
            if(key STREQUAL stem)
                list(GET row 1 section)
            endif()
        endforeach()
        if(section STREQUAL "")
            set(failures "${failures}\n  ${shown} links ${soname}, which has no notice: add its section (tools/notices/make_notices.py) and a row here")
        else()
            require_section("${shown} links ${soname}" "${section}")
        endif()
        math(EXPR count "${count} + 1")
    endforeach()
    if(count EQUAL 0)
        set(failures "${failures}\n  ${shown}: no linked libraries found (not a dynamic binary?)")
    endif()

    execute_process(COMMAND readelf --dyn-syms --wide "${binary}" OUTPUT_VARIABLE symbols)
    if(symbols MATCHES " GetPluginFactory\n")
        require_section("${shown} has the VST3 entry point" "VST3 SDK")
        require_section("${shown} has the VST3 entry point" "PreSonus plug-in extensions")
    endif()
    if(symbols MATCHES " lv2_descriptor\n")
        require_section("${shown} has the LV2 entry point" "LV2")
    endif()

    file(READ "${binary}" bytes HEX)
    string(HEX "JUCE v" juce)
    string(FIND "${bytes}" "${juce}" at)
    if(at EQUAL -1)
        set(failures "${failures}\n  ${shown}: the framework's version string is missing (check the detection)")
    else()
        require_section("${shown} contains the framework" "JUCE")
    endif()
    foreach(face "DM Sans|DM Sans typeface" "Roboto Condensed|Roboto Condensed typeface")
        string(REPLACE "|" ";" face "${face}")
        list(GET face 0 family)
        list(GET face 1 section)
        utf16be("${family}" name)
        string(FIND "${bytes}" "${name}" at)
        if(NOT at EQUAL -1)
            require_section("${shown} embeds ${family}" "${section}")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Third-party notices are incomplete:${failures}")
endif()
list(LENGTH BINARIES n)
message(STATUS "Notices cover every library the ${n} plug-in files link or embed")
