# The plug-in formats built on this machine (qm_formats), and the deliverables that need another
# platform's SDK.
set(qm_formats VST3 LV2 Standalone)
if(QM_AAX)
    if(NOT (APPLE OR WIN32))
        message(FATAL_ERROR "QM_AAX: the AAX plug-in is built on macOS or Windows only")
    endif()
    if(NOT QM_AAX_SDK_PATH OR NOT EXISTS "${QM_AAX_SDK_PATH}/Interfaces/AAX.h")
        message(FATAL_ERROR "QM_AAX: set QM_AAX_SDK_PATH to the folder of the AAX SDK "
                            "(it must hold Interfaces/AAX.h)")
    endif()
    juce_set_aax_sdk_path("${QM_AAX_SDK_PATH}")
    list(APPEND qm_formats AAX)
endif()
if(QM_WIN_VST3 AND NOT WIN32)
    message(FATAL_ERROR "QM_WIN_VST3: the Windows VST3 deliverable needs a Windows toolchain "
                        "(scripts/build-windows.sh cross-builds it with mingw-w64)")
endif()
if(WIN32)
    # The Windows deliverable is the VST3; the LV2 runs a helper at build time and the
    # standalone application is not shipped there.
    set(qm_formats VST3)
    if(QM_AAX)
        list(APPEND qm_formats AAX)
    endif()
endif()
