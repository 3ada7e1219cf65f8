#include "PhraseFileScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vesperon
{

namespace
{
    constexpr int bufferBytes = 1 << 16;

    // No file carries more than a few metadata chunks; the list of those hidden is
    // bounded so a file of nothing else cannot make it large.
    constexpr size_t mostHiddenChunks = 4096;

    struct ChunkHeader
    {
        char id[5] {};
        uint32_t length = 0;
        uint8_t content[16] {};   // the first bytes of the content, zeros past the file's end
    };

    bool readChunkHeader (juce::InputStream& in, int64_t position, bool bigEndian, ChunkHeader& header)
    {
        uint8_t bytes[8 + sizeof (header.content)] {};

        if (! in.setPosition (position) || in.read (bytes, sizeof (bytes)) < 8)
            return false;

        std::memcpy (header.id, bytes, 4);
        header.length = bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4);
        std::memcpy (header.content, bytes + 8, sizeof (header.content));
        return true;
    }

    bool is (const ChunkHeader& h, const char* id) { return std::memcmp (h.id, id, 4) == 0; }

    bool isOneOf (const ChunkHeader& h, std::initializer_list<const char*> ids)
    {
        return std::any_of (ids.begin(), ids.end(), [&h] (const char* id) { return is (h, id); });
    }

    struct Layout
    {
        bool readable = true;
        std::vector<int64_t> hidden;   // where the ids of hidden chunks lie, ascending
    };

    Layout walkChunks (juce::InputStream& in)
    {
        Layout layout;
        const int64_t size = in.getTotalLength();
        char kind[4] {};

        if (size < 12 || in.read (kind, 4) != 4)
            return layout;

        const bool aiff = std::memcmp (kind, "FORM", 4) == 0;
        const bool rf64 = std::memcmp (kind, "RF64", 4) == 0;
        const bool wav = rf64 || std::memcmp (kind, "RIFF", 4) == 0;
        ChunkHeader outer;

        if ((! wav && ! aiff) || ! readChunkHeader (in, 0, aiff, outer))
            return layout;

        // The readers walk the chunks up to the end the outer header declares (an RF64
        // file declares it elsewhere: the whole file is walked). An RF64 file's data
        // length is in its ds64 chunk, the first, and the reader steps over the data by it.
        const int64_t end = juce::jmin (size, rf64 ? size : 8 + (int64_t) outer.length);
        int64_t rf64DataLength = 0;

        for (int64_t position = 12; position < end;)
        {
            ChunkHeader chunk;

            if (! readChunkHeader (in, position, aiff, chunk))
                break;

            const int64_t content = position + 8;
            const int64_t left = size - content;
            int64_t length = chunk.length;

            if (rf64 && position == 12 && is (chunk, "ds64") && length >= 28)
                rf64DataLength = (int64_t) juce::ByteOrder::littleEndianInt64 (chunk.content + 8);

            if (rf64 && is (chunk, "data") && rf64DataLength > 0)
                length = juce::jmin (rf64DataLength, size);   // past the end either way

            if (wav ? isOneOf (chunk, { "bext", "smpl", "inst", "INST", "cue " }) : is (chunk, "INST"))
                if (length > left)
                    return { false, {} };

            // A marker or a comment takes at least eight bytes.
            const int64_t count = juce::ByteOrder::bigEndianShort (chunk.content);

            if (aiff && isOneOf (chunk, { "MARK", "COMT" }) && count * 8 > juce::jmin (length, left))
                return { false, {} };

            // An empty chunk the WAV reader does not know ends its walk, so an empty one
            // stays as it is: the reader takes nothing from it.
            const bool parsed = wav ? isOneOf (chunk, { "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
                                    : isOneOf (chunk, { "MARK", "COMT", "INST", "basc", "cate" });

            if (parsed && (aiff || length > 0))
            {
                if (layout.hidden.size() == mostHiddenChunks)
                    return { false, {} };

                layout.hidden.push_back (position);
            }

            if (wav)
                position = content + length + (length & 1);
            else
                position = content + length + ((content + length) & 1);
        }

        return layout;
    }

    // The file as the readers are shown it: each hidden chunk's id reads as "JUNK",
    // which neither reader knows.
    class HiddenChunksStream final : public juce::InputStream
    {
    public:
        HiddenChunksStream (std::unique_ptr<juce::InputStream> sourceStream, std::vector<int64_t> hiddenIds)
            : source (std::move (sourceStream)), hidden (std::move (hiddenIds))
        {
        }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destination, int maxBytes) override
        {
            const int64_t start = source->getPosition();
            const int got = source->read (destination, maxBytes);
            auto* bytes = static_cast<char*> (destination);

            for (auto id = std::lower_bound (hidden.begin(), hidden.end(), start - 3); id != hidden.end() && *id < start + got; ++id)
                for (int i = 0; i < 4; ++i)
                    if (*id + i >= start && *id + i < start + got)
                        bytes[*id + i - start] = "JUNK"[i];

            return got;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        std::vector<int64_t> hidden;
    };
} // namespace

std::unique_ptr<juce::InputStream> openPhraseFileStream (const juce::File& file)
{
    std::unique_ptr<juce::InputStream> in (file.createInputStream());

    if (in == nullptr)
        return {};

    Layout layout;

    {
        juce::BufferedInputStream walked (*in, bufferBytes);
        layout = walkChunks (walked);
    }

    if (! layout.readable || ! in->setPosition (0))
        return {};

    if (! layout.hidden.empty())
        in = std::make_unique<HiddenChunksStream> (std::move (in), std::move (layout.hidden));

    return std::make_unique<juce::BufferedInputStream> (in.release(), bufferBytes, true);
}

} // namespace vesperon
