#include "PhraseFile.h"

#include "FlacPhrase.h"
#include "RegularFileStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

namespace vesperon
{

namespace
{
    // Rates a phrase file may claim; anything else is a damaged or hostile header.
    constexpr double minFileRate = 8000.0;
    constexpr double maxFileRate = 768000.0;

    // The framework's WAV and AIFF readers move whole frames through a 5,760-byte
    // buffer and never get ahead when one frame (channels x bytes per sample) is wider:
    // such a header would hold the message thread for ever; nor can they move a frame
    // of less than a byte (they divide by its size). No recording a phrase comes from
    // has more than 64 channels (seventh-order ambisonics); only the first two are kept
    // anyway.
    constexpr unsigned int maxFileChannels = 64;
    constexpr juce::uint64 maxFileFrameBytes = 5760;

    // The framework's readers are shown a phrase file a block at a time.
    constexpr int readBlockFrames = 1 << 16;

    // The readers take each chunk header in small reads, a system call each straight
    // from the file, and a valid file can hold a million chunks: they read through a
    // buffer.
    constexpr int bufferBytes = 1 << 16;

    //==============================================================================
    // Before the framework's readers see a WAV or AIFF file, its chunks are walked the
    // way those readers walk them.
    //
    // The metadata chunks the readers would parse are hidden from them: a phrase needs
    // none of it, and their parsers are where a damaged file hangs or crashes them. XML
    // (iXML, axml) whose entities or nesting recurse without end, or that loops for ever;
    // a list of labels walked past the end of the file for ever; text read to the end of
    // the file once per label. The readers see a hidden chunk as one they do not know,
    // and step over it. No file carries more than a few such chunks, and one with
    // thousands is refused, which keeps the list of them small.
    //
    // Refused outright: a metadata chunk the readers would copy into memory (bext, smpl,
    // inst, cue; AIFF's INST) that claims more bytes than the file has left, and an AIFF
    // marker or comment chunk counting more entries than it can hold. Audio data that
    // claims more than the file holds is a truncated recording, not a threat, and passes.
    // Any other file is shown as it is.
    //
    // A length in a header is a claim as well, and past the file's end the readers make
    // up silence for every frame claimed: a 100 kB file claiming 4 GB held the message
    // thread for seconds, and gave a take of silence the file does not hold. The walk
    // gives the bytes of sound a WAV or AIFF file really holds.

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

    struct ScreenedFile
    {
        std::unique_ptr<juce::InputStream> stream;   // null when the file is refused

        // Of a WAV or AIFF file, the bytes from where its sound begins to the file's end
        // (0 when it has none); -1 for any other file.
        juce::int64 soundBytes = -1;
    };

    // The file as the readers are to be shown it, unbuffered and at its start.
    ScreenedFile openScreened (const juce::File& file)
    {
        std::unique_ptr<juce::InputStream> in (platform::RegularFileInputStream::open (file));

        if (in == nullptr)
            return {};

        Layout layout;

        {
            juce::BufferedInputStream walked (*in, bufferBytes);
            layout = walkChunks (walked);
        }

        if (! layout.readable || ! in->setPosition (0))
            return {};

        if (! layout.patches.empty())
            in = std::make_unique<PatchedStream> (std::move (in), std::move (layout.patches));

        return { std::move (in), layout.soundBytes };
    }

    // The first frames of a FLAC file: the FLAC library decodes them from the stream,
    // whatever its stream information claims. The framework's FLAC reader takes the
    // total the stream information claims as the stream's length, and without one
    // decodes the whole stream as it opens.
    bool readFlacPhrase (juce::InputStream& stream, double seconds, juce::AudioBuffer<float>& audio, double& rate)
    {
        FlacPhraseDecoder flac (stream);
        rate = flac.getSampleRate();

        // A FLAC stream has at most 8 channels of at most 32 bits: within the bounds of
        // any other file.
        if (! flac.isOpen() || rate < minFileRate || rate > maxFileRate)
            return false;

        return flac.read (audio, static_cast<int> (rate * seconds)) >= 1;
    }
} // namespace

bool readPhraseFile (const juce::File& file, double seconds, juce::AudioBuffer<float>& audio, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormat* format = nullptr;
    juce::int64 soundBytes = -1;

    try
    {
        // As the manager opens a file, but on the screened stream: the framework's
        // readers trust the sizes and counts in a header's metadata chunks.
        for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
        {
            format = formats.getKnownFormat (i);

            if (! format->canHandleFile (file))
                continue;

            auto screened = openScreened (file);

            if (screened.stream == nullptr)
                return false;

            if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
                return readFlacPhrase (*screened.stream, seconds, audio, rate);

            reader.reset (format->createReaderFor (new juce::BufferedInputStream (screened.stream.release(), bufferBytes, true), true));
            soundBytes = screened.soundBytes;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    if (reader == nullptr)
        return false;

    rate = reader->sampleRate;

    if (! std::isfinite (rate) || rate < minFileRate || rate > maxFileRate || reader->lengthInSamples < 1)
        return false;

    const auto frameBytes = (juce::uint64) reader->numChannels * reader->bitsPerSample / 8;

    if (reader->numChannels > maxFileChannels || frameBytes < 1 || frameBytes > maxFileFrameBytes)
        return false;

    const int channels = reader->numChannels == 0 ? 1 : static_cast<int> (std::min<unsigned int> (reader->numChannels, 2));
    const auto maxFrames = static_cast<juce::int64> (rate * seconds);
    auto frames = std::min (maxFrames, reader->lengthInSamples);

    // The length a header gives is only a claim, and the readers make up silence for
    // every frame it claims past the file's end. The WAV and AIFF readers take their
    // frames side by side from where the sound begins, so the file's size tells how
    // many it holds (the WAV reader hands Ogg Vorbis sound on to that format's reader).
    const bool framesInPlace = (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
                               && reader->getFormatName() == format->getFormatName();

    if (framesInPlace && soundBytes >= 0)
        frames = std::min (frames, soundBytes / static_cast<juce::int64> (frameBytes));

    if (frames < 1)
        return false;

    const int n = static_cast<int> (frames);

    try
    {
        audio.setSize (channels, n);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    for (int done = 0; done < n;)
    {
        const int block = std::min (n - done, readBlockFrames);
        audio.clear (done, block);
        reader->read (&audio, done, block, done, true, channels == 2);
        done += block;
    }

    return true;
}

} // namespace vesperon
