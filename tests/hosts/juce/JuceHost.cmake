# dulo_juce_host_app(<target> <sources...>): a console program hosting plug-ins
# through JUCE's VST3 and LV2 format classes and the shared loading and
# rendering code in PluginHost.cpp. It links none of DULO's own code: it sees
# the plug-in only as a host does.
set(DULO_JUCE_HOST_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(dulo_juce_host_app target)
    set(sources ${ARGN} "${DULO_JUCE_HOST_DIR}/PluginHost.cpp")
    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_sources(${target} PRIVATE ${sources})
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "${DULO_WARNINGS}")
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
    target_include_directories(${target} PRIVATE "${DULO_JUCE_HOST_DIR}")
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        # settle() runs the message loop to let the wrappers' queued changes through.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0)
    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_config_flags)
endfunction()
