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
