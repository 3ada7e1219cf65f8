#include "PhraseFileScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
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

    // Bytes the readers are shown in place of the file's own, by position, ascending.
    using Patches = std::vector<std::pair<int64_t, uint8_t>>;

    struct Layout
    {
        bool readable = true;
        Patches patches;   // the ids of hidden chunks, shown as "JUNK"
        int64_t soundBytes = -1;
    };

    void showAs (Patches& patches, int64_t position, const char* bytes, int count)
    {
        for (int i = 0; i < count; ++i)
            patches.emplace_back (position + i, static_cast<uint8_t> (bytes[i]));
    }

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
        int64_t soundStart = size;   // no sound: nothing of the file is held
        size_t hiddenChunks = 0;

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

            // The readers take frames from the last sound chunk they meet, from its
            // start on (an AIFF one begins at the offset its first four bytes give). The
            // walk may go on past where a reader stops, so the first one bounds what the
            // reader can take from the file.
            if (wav && is (chunk, "data"))
                soundStart = juce::jmin (soundStart, content);

            if (aiff && is (chunk, "SSND"))
            {
                const auto offset = static_cast<int32_t> (juce::ByteOrder::bigEndianInt (chunk.content));
                soundStart = juce::jmin (soundStart, juce::jmax ((int64_t) 0, content + 8 + offset));
            }

            if (wav ? isOneOf (chunk, { "bext", "smpl", "inst", "INST", "cue " }) : is (chunk, "INST"))
                if (length > left)
                    return { false, {}, -1 };

            // A marker or a comment takes at least eight bytes.
            const int64_t count = juce::ByteOrder::bigEndianShort (chunk.content);

            if (aiff && isOneOf (chunk, { "MARK", "COMT" }) && count * 8 > juce::jmin (length, left))
                return { false, {}, -1 };

            // An empty chunk the WAV reader does not know ends its walk, so an empty one
            // stays as it is: the reader takes nothing from it.
            const bool parsed = wav ? isOneOf (chunk, { "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
                                    : isOneOf (chunk, { "MARK", "COMT", "INST", "basc", "cate" });

            if (parsed && (aiff || length > 0))
            {
                if (++hiddenChunks > mostHiddenChunks)
                    return { false, {}, -1 };

                showAs (layout.patches, position, "JUNK", 4);
            }

            if (wav)
                position = content + length + (length & 1);
            else
                position = content + length + ((content + length) & 1);
        }

        layout.soundBytes = size - juce::jmin (soundStart, size);
        return layout;
    }

    // The file as the readers are shown it: the patched bytes in place of its own.
    class PatchedStream final : public juce::InputStream
    {
    public:
        PatchedStream (std::unique_ptr<juce::InputStream> sourceStream, Patches shownBytes)
            : source (std::move (sourceStream)), patches (std::move (shownBytes))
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
            auto* bytes = static_cast<uint8_t*> (destination);
            const auto first = std::lower_bound (patches.begin(), patches.end(), std::make_pair (start, uint8_t {}));

            for (auto patch = first; patch != patches.end() && patch->first < start + got; ++patch)
                bytes[patch->first - start] = patch->second;

            return got;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        Patches patches;
    };

    std::unique_ptr<juce::InputStream> shown (std::unique_ptr<juce::InputStream> in, Patches patches)
    {
        if (! patches.empty())
            in = std::make_unique<PatchedStream> (std::move (in), std::move (patches));

        return std::make_unique<juce::BufferedInputStream> (in.release(), bufferBytes, true);
    }
} // namespace

PhraseFileStream openPhraseFileStream (const juce::File& file)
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

    return { shown (std::move (in), std::move (layout.patches)), layout.soundBytes };
}

} // namespace vesperon
