# Redraws everything into a scratch tree from the committed inputs and fails unless every
# image comes out byte for byte as committed: the art in resources/ must be what the
# generator draws, and drawing must not depend on time, machine or chance.
#   cmake -DGENERATOR=<qm_artgen> -DSOURCE=<repository root> -DWORK=<scratch folder> -P CheckReproducible.cmake

foreach(var GENERATOR SOURCE WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/resources/fonts" "${WORK}/resources/brand" "${WORK}/docs")
file(COPY "${SOURCE}/resources/controls.json" DESTINATION "${WORK}/resources")
file(GLOB fonts "${SOURCE}/resources/fonts/*.ttf")
file(COPY ${fonts} DESTINATION "${WORK}/resources/fonts")

execute_process(COMMAND "${GENERATOR}" "${WORK}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed (${result})")
endif()

file(GLOB drawn RELATIVE "${WORK}" "${WORK}/resources/*.png" "${WORK}/resources/brand/*.png"
     "${WORK}/docs/*.png")
file(GLOB committed RELATIVE "${SOURCE}" "${SOURCE}/resources/*.png" "${SOURCE}/resources/brand/*.png"
     "${SOURCE}/docs/faceplate.png")
list(SORT drawn)
list(SORT committed)
if(NOT drawn STREQUAL committed)
    message(FATAL_ERROR "the generator drew ${drawn} but the repository holds ${committed}")
endif()

set(differing "")
foreach(file IN LISTS drawn)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${file}" "${SOURCE}/${file}"
                    RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        list(APPEND differing "${file}")
    endif()
endforeach()
if(differing)
    message(FATAL_ERROR "redrawn images differ from the committed ones: ${differing}")
endif()
file(REMOVE_RECURSE "${WORK}")
