#pragma once

#include <juce_core/juce_core.h>

namespace vesperon
{

// Whether the chunks of a WAV or AIFF file are safe to hand to the framework's readers,
// walked the way they walk them. Refused: a metadata chunk those readers copy into
// memory (bext, smpl, inst, cue; AIFF's INST) that claims more bytes than the file has
// left, since they allocate whatever it claims, up to 4 GB; and an AIFF marker or
// comment chunk counting more entries than it can hold, since they read each one
// through the file, one read per field, up to 65,535 times per chunk. Audio data that
// claims more than the file holds is a truncated recording, not a threat, and passes.
// Any other file passes: this looks at the two chunk formats only.
bool hasSafeChunkLayout (const juce::File& file);

} // namespace vesperon
