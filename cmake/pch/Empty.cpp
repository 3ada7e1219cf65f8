// Carries a precompiled header of the JUCE modules for the targets that reuse it;
// it has nothing of its own.
