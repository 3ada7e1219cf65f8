# Our own targets build with JUCE's recommended warnings and treat them as errors;
# JUCE's headers arrive as system includes so their warnings stay JUCE's business.
add_library(vesperon_warnings INTERFACE)
target_link_libraries(vesperon_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(vesperon_warnings INTERFACE -Werror)

# Apply to one of our targets: vesperon_target_defaults(<target>)
function(vesperon_target_defaults target)
    target_link_libraries(${target} PRIVATE vesperon_warnings)
    target_compile_features(${target} PUBLIC cxx_std_17)
endfunction()

# Most of a translation unit's compile time under clang is parsing JUCE's module
# headers. The targets that link the shared JUCE copy (editor, processor, tests)
# reuse one precompiled copy of them, made with the same flags but none of their
# own definitions, which clang lets a user add. Libraries compile
# position-independent code and programs position-independent executables, and a
# precompiled header only serves the one it was made with: one copy for each. The
# renderer keeps its own includes, so it stays free of the editor's headers, and a
# target that links another JUCE copy (the host tests) never takes one. g++ loads
# its much larger precompiled headers eagerly and gains little, so Release builds
# with it parse as before.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(VESPERON_PRECOMPILED_JUCE_DEFAULT ON)
else()
    set(VESPERON_PRECOMPILED_JUCE_DEFAULT OFF)
endif()
option(VESPERON_PRECOMPILED_JUCE "Reuse one precompiled header of the JUCE modules"
       ${VESPERON_PRECOMPILED_JUCE_DEFAULT})

if(VESPERON_PRECOMPILED_JUCE)
    add_library(vesperon_juce_pch_library OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch/Empty.cpp")
    add_library(vesperon_juce_pch_program OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch/Empty.cpp")
    set_target_properties(vesperon_juce_pch_program PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(vesperon_juce_pch_program PRIVATE -fPIE)
    foreach(pch vesperon_juce_pch_library vesperon_juce_pch_program)
        target_link_libraries(${pch} PRIVATE vesperon_juce)
        vesperon_target_defaults(${pch})
        target_precompile_headers(${pch} PRIVATE
            <juce_core/juce_core.h>
            <juce_events/juce_events.h>
            <juce_data_structures/juce_data_structures.h>
            <juce_audio_basics/juce_audio_basics.h>
            <juce_audio_formats/juce_audio_formats.h>
            <juce_audio_processors/juce_audio_processors.h>
            <juce_graphics/juce_graphics.h>
            <juce_gui_basics/juce_gui_basics.h>
            <juce_gui_extra/juce_gui_extra.h>)
    endforeach()
endif()

# vesperon_use_juce_pch(<target>): for a target that links the shared JUCE copy.
function(vesperon_use_juce_pch target)
    if(VESPERON_PRECOMPILED_JUCE)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_precompile_headers(${target} REUSE_FROM vesperon_juce_pch_program)
        else()
            target_precompile_headers(${target} REUSE_FROM vesperon_juce_pch_library)
        endif()
    endif()
endfunction()
