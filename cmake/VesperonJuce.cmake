# One compiled copy of every JUCE module we use, shared by the plug-in, the tests,
# the benchmarks and the tools. JUCE's module targets are INTERFACE libraries that
# compile their sources into whoever links them; linking them PRIVATE into one static
# library and re-exporting only their headers and definitions keeps a single copy.

set(VESPERON_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0)

# vesperon_add_juce_library(<name> [LIGHT] [DEFINITIONS ...] MODULES ...)
# LIGHT: for a test program whose own speed does not matter; compiled at -O1, which
# takes a fraction of the time of JUCE's -O3 for its large translation units.
function(vesperon_add_juce_library name)
    cmake_parse_arguments(ARG "LIGHT" "" "DEFINITIONS;MODULES" ${ARGN})
    add_library(${name} STATIC)
    foreach(module IN LISTS ARG_MODULES)
        target_link_libraries(${name} PRIVATE juce::${module})
    endforeach()
    if(ARG_LIGHT)
        target_compile_options(${name} PRIVATE -O1)
    else()
        target_link_libraries(${name} PUBLIC juce::juce_recommended_config_flags)
    endif()
    # Debian's JUCE builds its codecs and image formats against the system libraries
    # without declaring them, so whoever links this copy needs them after it.
    if(juce_audio_formats IN_LIST ARG_MODULES)
        target_link_libraries(${name} PUBLIC FLAC vorbisenc vorbisfile vorbis ogg)
    endif()
    if(juce_graphics IN_LIST ARG_MODULES)
        target_link_libraries(${name} PUBLIC png16 jpeg)
    endif()
    target_compile_definitions(${name} PUBLIC ${VESPERON_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # The undefined-behaviour checker watches our code; JUCE's own copy is built under
    # AddressSanitizer (and the fuzzers' coverage) only. Checked, JUCE's large
    # translation units take two to three times as long to compile, and what the
    # checker finds in them is JUCE's own: its codecs shift negative samples left, its
    # WAV reader numbers a wide file's channels past the end of its channel enum, and
    # its GIF decoder copies two bytes from before its block buffer.
    if(VESPERON_SANITIZE MATCHES "undefined")
        target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()

set(VESPERON_JUCE_MODULES
    juce_core juce_events juce_data_structures
    juce_audio_basics juce_audio_formats juce_audio_processors
    juce_graphics juce_gui_basics juce_gui_extra)

# vesperon_hide_symbols(<target> ...): for every library whose code goes into the
# bundle. A host's process may hold another copy of the framework (a host built on
# it and linked with -rdynamic, or another plug-in loaded globally), and the dynamic
# linker binds every default-visibility symbol of ours to the first copy it finds,
# the host's: its message manager, its window system, its singletons. Hidden, our
# calls stay inside the bundle; the bundle's own link keeps what the headers still
# give default visibility (the standard library's templates) out of its exports.
function(vesperon_hide_symbols)
    set_target_properties(${ARGN} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

vesperon_add_juce_library(vesperon_juce MODULES ${VESPERON_JUCE_MODULES})
vesperon_hide_symbols(vesperon_juce)
