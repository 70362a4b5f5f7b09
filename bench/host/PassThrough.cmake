# A plug-in that leaves its buffer as it is, built with the same wrappers as ours: what the
# wrappers cost a host and which calls they make by themselves. Used by the host benchmark and by
# the host tests. It has as many automatable parameters as ours, in the framework's parameter
# tree, so that automation reaches it through the same framework code.
set(qm_pass_uri "urn:qelmora:qm-pass-through")
if(NOT TARGET QmPassThrough)
    set(qm_pass_formats LV2 VST3)
    if(WIN32)
        set(qm_pass_formats VST3)
    endif()
    juce_add_plugin(QmPassThrough
        PRODUCT_NAME "QM-Pass-Through"
        COMPANY_NAME "Qelmora"
        VERSION "${PROJECT_VERSION}"
        PLUGIN_MANUFACTURER_CODE Qlmr
        PLUGIN_CODE Qmpt
        FORMATS ${qm_pass_formats}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        LV2URI "${qm_pass_uri}"
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_sources(QmPassThrough PRIVATE "${PROJECT_SOURCE_DIR}/bench/host/PassThrough.cpp")
    target_compile_definitions(QmPassThrough PUBLIC JucePlugin_LV2URI="${qm_pass_uri}" JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0 JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_VST3_CAN_REPLACE_VST2=0)
    target_link_libraries(QmPassThrough PRIVATE juce::juce_audio_processors
        PUBLIC juce::juce_recommended_config_flags)
    if(QM_SANITIZERS)
        foreach(qm_pass QmPassThrough_VST3 QmPassThrough_LV2)
            if(TARGET ${qm_pass})
                target_link_options(${qm_pass} PRIVATE -Wl,-z,undefs)
            endif()
        endforeach()
    endif()
endif()
