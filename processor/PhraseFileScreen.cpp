#include "PhraseFileScreen.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace vesperon
{

namespace
{
    struct ChunkHeader
    {
        char id[5] {};
        uint32_t length = 0;
        uint16_t count = 0;   // the first two bytes of the content (AIFF counts), if any
    };

    bool readChunkHeader (juce::InputStream& in, int64_t position, bool bigEndian, ChunkHeader& header)
    {
        uint8_t bytes[10] {};

        if (! in.setPosition (position) || in.read (bytes, 10) < 8)
            return false;

        std::memcpy (header.id, bytes, 4);
        header.length = bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4);
        header.count = juce::ByteOrder::bigEndianShort (bytes + 8);
        return true;
    }

    bool is (const ChunkHeader& h, const char* id) { return std::memcmp (h.id, id, 4) == 0; }
}

bool hasSafeChunkLayout (const juce::File& file)
{
    std::unique_ptr<juce::FileInputStream> in (file.createInputStream());

    if (in == nullptr)
        return false;

    const int64_t size = in->getTotalLength();
    char kind[4] {};

    if (size < 12 || in->read (kind, 4) != 4)
        return true;

    const bool aiff = std::memcmp (kind, "FORM", 4) == 0;
    const bool wav = std::memcmp (kind, "RIFF", 4) == 0 || std::memcmp (kind, "RF64", 4) == 0;
    ChunkHeader outer;

    if ((! wav && ! aiff) || ! readChunkHeader (*in, 0, aiff, outer))
        return true;

    // The readers walk the chunks up to the end the outer header declares (an RF64
    // file declares it elsewhere: the whole file is walked).
    const int64_t end = juce::jmin (size, is (outer, "RF64") ? size : 8 + (int64_t) outer.length);

    for (int64_t position = 12; position + 8 <= end;)
    {
        ChunkHeader chunk;

        if (! readChunkHeader (*in, position, aiff, chunk))
            break;

        const int64_t content = position + 8;
        const int64_t left = size - content;

        if (wav ? (is (chunk, "bext") || is (chunk, "smpl") || is (chunk, "inst") || is (chunk, "INST") || is (chunk, "cue "))
                : is (chunk, "INST"))
            if ((int64_t) chunk.length > left)
                return false;

        // A marker or a comment takes at least eight bytes.
        if (aiff && (is (chunk, "MARK") || is (chunk, "COMT")) && (int64_t) chunk.count * 8 > juce::jmin<int64_t> (chunk.length, left))
            return false;

        if (wav)
            position = content + chunk.length + (chunk.length & 1);
        else
            position = content + chunk.length + ((content + chunk.length) & 1);
    }

    return true;
}

} // namespace vesperon
