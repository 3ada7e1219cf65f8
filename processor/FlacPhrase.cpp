#include "FlacPhrase.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace vesperon
{

namespace
{
    // Without a total the buffer starts this long and doubles as frames come.
    constexpr int firstCapacity = 1 << 16;

    // As the framework's readers turn fixed-point samples into floats: shifted up to 32
    // bits, then scaled by 2^-31.
    constexpr float fixedToFloat = 1.0f / static_cast<float> (0x7fffffff);

    // The bits of one frame of samples, unpacked: a channel each at the stream's bits,
    // and the side channel of a stereo pair (the difference of the two) one bit more.
    constexpr juce::int64 sampleBits (juce::int64 channels, juce::int64 bits)
    {
        return channels * bits + (channels == 2 ? 1 : 0);
    }

    // The bytes a frame takes besides its samples, at most. Its header: 2 of sync code
    // and blocking strategy, 2 of the codes of block size, rate, channels and bits, at
    // most 7 of the frame's (or first sample's) number in its UTF-8-like coding, at most
    // 2 more of block size and 2 of rate where the codes say they follow, and a CRC-8:
    // 16. A byte of subframe header a channel (padding bit, type and wasted-bits flag;
    // each wasted bit takes a bit there and one off every sample, so they never lengthen
    // a subframe). The CRC-16 of the footer. Between the last subframe and the footer,
    // the padding to a byte: less than one.
    constexpr juce::int64 frameOverheadBytes (juce::int64 channels) { return 16 + channels + 2; }

    // The longest a frame of `blockSize` frames of the shape can be: every subframe
    // verbatim, its samples as they are. An encoder writes a subframe verbatim where a
    // prediction and its residual would take more, so none is longer.
    constexpr juce::int64 largestFrameBytes (juce::int64 blockSize, juce::int64 channels, juce::int64 bits)
    {
        return frameOverheadBytes (channels) + (blockSize * sampleBits (channels, bits) + 7) / 8;
    }

    // The most bytes the library reads with no frame decoded, of a stream whose frames
    // hold at most `blockSize` frames: a frame whose header is damaged, which it searches
    // through for the next sync code as if it were junk, then the next frame, which it
    // reads whole before it decodes it. A longer run holds no frame of the stream.
    constexpr juce::int64 longestRunWithoutFrame (juce::int64 blockSize, juce::int64 channels, juce::int64 bits)
    {
        return 2 * largestFrameBytes (blockSize, channels, bits);
    }

    // Before "fLaC" the stream's shape is not known: no more than a run of the format's
    // largest frames (about 4 MB).
    constexpr juce::int64 mostBytesBeforeStream = longestRunWithoutFrame (FLAC__MAX_BLOCK_SIZE, FLAC__MAX_CHANNELS, FLAC__MAX_BITS_PER_SAMPLE);

    // The library passes over an ID3v2 tag at the stream's start by the size its header
    // states (seven bits in each of the four bytes after the first six), and takes no
    // second one: the bytes of that tag. The stream is left where it was.
    juce::int64 leadingTagBytes (juce::InputStream& in)
    {
        const auto start = in.getPosition();
        uint8_t header[10];
        juce::int64 tag = 0;

        if (in.read (header, sizeof (header)) == static_cast<int> (sizeof (header)) && std::memcmp (header, "ID3", 3) == 0)
            tag = static_cast<juce::int64> (sizeof (header)) + ((header[6] & 0x7f) << 21 | (header[7] & 0x7f) << 14 | (header[8] & 0x7f) << 7 | (header[9] & 0x7f));

        in.setPosition (start);
        return tag;
    }
}

struct FlacPhraseDecoder::Decoding
{
    explicit Decoding (juce::InputStream& in) : source (in) {}

    ~Decoding()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    juce::InputStream& source;
    FLAC__StreamDecoder* decoder = nullptr;

    bool informed = false;
    unsigned int rate = 0, channels = 0, bits = 0, minBlock = 0, maxBlock = 0;
    FLAC__uint64 claimed = 0;

    // The bytes of the stream handed to the library, and of the tag at its start.
    juce::int64 handed = 0;
    juce::int64 tagBytes = 0;

    // Set when read() decodes: the bytes handed when the last frame came (or the frames
    // began), the most handed after that with no frame decoded, and the most in all.
    juce::int64 handedAtFrame = -1;
    juce::int64 longestRun = 0;
    juce::int64 framesEnd = 0;

    // Set only while read() decodes.
    juce::AudioBuffer<float>* audio = nullptr;
    int outputChannels = 0;
    int maxFrames = 0;
    int held = 0;
    int capacity = 0;
    bool outOfMemory = false;

    // Room for `frames` frames. The buffer is first made as long as the stream
    // information claims, at most maxFrames: the one block a file whose total holds
    // needs (a buffer grown by doubling costs its load a third more). Past that it
    // doubles, up to maxFrames. Memory running out is caught here: an exception must not
    // unwind through the library's C frames.
    bool reserve (int frames)
    {
        if (frames <= capacity)
            return true;

        const auto first = std::min (claimed > 0 ? claimed : FLAC__uint64 { firstCapacity }, static_cast<FLAC__uint64> (maxFrames));
        int grown = capacity > 0 ? capacity : static_cast<int> (first);

        while (grown < frames)
            grown = static_cast<int> (std::min<juce::int64> ((juce::int64) grown * 2, maxFrames));

        try
        {
            audio->setSize (outputChannels, grown, true, false, false);
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;
            return false;
        }

        capacity = grown;
        return true;
    }

    // How many more bytes the library may be handed. It reads ahead of what it has
    // parsed, so what it was handed when a frame came reaches past that frame's end, and
    // a bound counted from there holds the bytes it still had unread.
    juce::int64 bytesAllowed (FLAC__StreamDecoderState state) const
    {
        if (handedAtFrame >= 0)
            return std::min (handedAtFrame + longestRun, framesEnd) - handed;

        // Looking for "fLaC": the tag, at most so many bytes more, then "fLaC".
        if (state == FLAC__STREAM_DECODER_SEARCH_FOR_METADATA)
            return tagBytes + mostBytesBeforeStream + 4 - handed;

        // Metadata blocks are passed over by the length they state.
        return std::numeric_limits<juce::int64>::max();
    }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder* decoder, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& d = *static_cast<Decoding*> (client);
        const auto allowed = d.bytesAllowed (FLAC__stream_decoder_get_state (decoder));
        const auto wanted = std::min (static_cast<juce::int64> (std::min<size_t> (*bytes, INT_MAX)), allowed);
        const int got = wanted > 0 ? d.source.read (buffer, static_cast<int> (wanted)) : 0;

        if (got <= 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

        d.handed += got;
        *bytes = static_cast<size_t> (got);
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderWriteStatus writeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* client)
    {
        auto& d = *static_cast<Decoding*> (client);
        const auto& header = frame->header;

        // Aborting is how a callback stops the library: past ten seconds, nothing more of
        // the stream is decoded.
        if (d.audio == nullptr || d.held >= d.maxFrames)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        if (! d.informed || header.channels != d.channels || header.bits_per_sample != d.bits || header.sample_rate != d.rate)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        const int count = static_cast<int> (std::min<juce::int64> (header.blocksize, d.maxFrames - d.held));

        if (! d.reserve (d.held + count))
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        d.handedAtFrame = d.handed;

        const unsigned int shift = 32 - d.bits;

        for (int c = 0; c < d.outputChannels; ++c)
        {
            const FLAC__int32* in = buffer[c];
            float* out = d.audio->getWritePointer (c, d.held);

            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float> (static_cast<int32_t> (static_cast<uint32_t> (in[i]) << shift)) * fixedToFloat;
        }

        d.held += count;
        return d.held < d.maxFrames ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // The library decodes frames by the last stream information it has read, so of a
    // stream with more than one the last gives the shape here too.
    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& d = *static_cast<Decoding*> (client);

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        const auto& info = metadata->data.stream_info;
        d.rate = info.sample_rate;
        d.channels = info.channels;
        d.bits = info.bits_per_sample;
        d.claimed = info.total_samples;
        d.minBlock = info.min_blocksize;
        d.maxBlock = info.max_blocksize;
        d.informed = d.rate > 0 && d.channels >= 1 && d.bits >= 1 && d.bits <= 32;
    }

    // The library goes on past what it could not read (see the header).
    static void passOver (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
};

FlacPhraseDecoder::FlacPhraseDecoder (juce::InputStream& source)
    : decoding (std::make_unique<Decoding> (source))
{
    auto& d = *decoding;
    d.decoder = FLAC__stream_decoder_new();

    if (d.decoder == nullptr)
        return;

    d.tagBytes = leadingTagBytes (source);

    // Only the stream's bytes in order: no seeking, so none of the library's own look at
    // the stream's length or end.
    if (FLAC__stream_decoder_init_stream (d.decoder, Decoding::readBytes, nullptr, nullptr, nullptr, nullptr,
                                          Decoding::writeFrame, Decoding::takeMetadata, Decoding::passOver, &d)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        FLAC__stream_decoder_delete (d.decoder);
        d.decoder = nullptr;
        return;
    }

    FLAC__stream_decoder_process_until_end_of_metadata (d.decoder);
}

FlacPhraseDecoder::~FlacPhraseDecoder() = default;

bool FlacPhraseDecoder::isOpen() const noexcept { return decoding->decoder != nullptr && decoding->informed; }
double FlacPhraseDecoder::getSampleRate() const noexcept { return isOpen() ? decoding->rate : 0.0; }

int FlacPhraseDecoder::read (juce::AudioBuffer<float>& audio, int maxFrames)
{
    auto& d = *decoding;

    if (! isOpen() || maxFrames < 1 || d.audio != nullptr || d.held > 0)
        return 0;

    d.audio = &audio;
    d.outputChannels = static_cast<int> (std::min (d.channels, 2u));
    d.maxFrames = maxFrames;
    d.capacity = 0;
    audio.setSize (d.outputChannels, 0);

    // The frames' bytes, from where the metadata ended. A block size the stream
    // information leaves unknown (below the format's least) is the format's largest.
    // Every frame but the stream's last holds at least the least block it states, so
    // ten seconds take at most so many frames, each padded to a byte, their samples
    // reaching up to a block past ten seconds; and one run of bytes without a frame may
    // lie among them, as between two frames.
    const juce::int64 largest = d.maxBlock >= FLAC__MIN_BLOCK_SIZE ? d.maxBlock : FLAC__MAX_BLOCK_SIZE;
    const juce::int64 least = std::clamp<juce::int64> (d.minBlock, FLAC__MIN_BLOCK_SIZE, largest);
    const juce::int64 frames = (maxFrames + least - 1) / least;
    const juce::int64 samples = ((maxFrames + largest) * sampleBits (d.channels, d.bits) + 7) / 8;
    d.longestRun = longestRunWithoutFrame (largest, d.channels, d.bits);
    d.framesEnd = d.handed + frames * (frameOverheadBytes (d.channels) + 1) + samples + d.longestRun;
    d.handedAtFrame = d.handed;

    // Until the stream ends or a callback stops it; the library's faults on the way are
    // passed over as it recovers from them.
    FLAC__stream_decoder_process_until_end_of_stream (d.decoder);

    d.audio = nullptr;

    // Part of a phrase is not the phrase.
    if (d.outOfMemory)
        d.held = 0;

    audio.setSize (d.outputChannels, d.held, true, false, true);
    return d.held;
}

} // namespace vesperon
