#include "FlacPhrase.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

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

    // Damage of a few MB: a partly downloaded or damaged copy lacks whole pieces of its
    // transfer, or sectors, as runs of zeros or stale bytes from tens of kB to a few MB
    // long. The library searches such a run for the next frame and goes on from there;
    // 4 MiB of it cost that search 15 to 45 ms on the message thread (it runs at 100 to
    // 300 MB/s, by what the bytes hold), where a stream information followed by nothing
    // but junk costs no more than that and ten seconds of its largest frames.
    constexpr juce::int64 damageAllowanceBytes = 4 << 20;

    // Before "fLaC" the stream's shape is not known: no more than two of the format's
    // largest frames fill (about 4 MB), the most that can lie between two frames of any
    // shape with none decoded (a frame whose header is damaged, and the next).
    constexpr juce::int64 mostBytesBeforeStream = 2 * largestFrameBytes (FLAC__MAX_BLOCK_SIZE, FLAC__MAX_CHANNELS, FLAC__MAX_BITS_PER_SAMPLE);

    // The library reads 8 kB at a time.
    constexpr int bufferBytes = 1 << 13;

    constexpr uint32_t streamMarker = 0x664c6143;   // "fLaC"
    constexpr int informationBytes = 34;

    // A metadata block's header, and the stream information that may follow it.
    constexpr int blockHeaderBytes = 4;
    constexpr int headerWindowBytes = blockHeaderBytes + informationBytes;

    // After a block this long the next header is read alone: past a picture a whole
    // buffer would be read for its four bytes, and thousands of pictures of 9 kB cost
    // almost the file's size. After shorter blocks a whole buffer is read, which holds
    // several headers: a file of millions of empty blocks is read in buffers, not in
    // millions of calls.
    constexpr juce::int64 longBlockBytes = 1 << 10;
}

struct FlacPhraseDecoder::Decoding
{
    explicit Decoding (juce::InputStream& in) : file (in) { source.emplace (file, bufferBytes); }

    ~Decoding()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    // What the library is handed comes through the buffer. The metadata blocks are
    // walked on the file itself, and the buffer is made anew at the first frame.
    juce::InputStream& file;
    std::optional<juce::BufferedInputStream> source;
    FLAC__StreamDecoder* decoder = nullptr;

    bool informed = false;
    unsigned int rate = 0, channels = 0, bits = 0, minBlock = 0, maxBlock = 0;
    FLAC__uint64 claimed = 0;

    // What the library is handed: the file's bytes up to "fLaC", then the stream
    // information alone, then the file's bytes from its first frame on; nothing once
    // the file is no stream.
    enum class Part { search, frames, none };
    Part part = Part::search;

    // Bytes handed before the file's next ones: an ID3v2 tag's header, or the stream
    // information block.
    uint8_t given[4 + informationBytes] {};
    int givenLength = 0, givenHanded = 0;

    // The bytes handed while the library looks for "fLaC", at most so many, and the last
    // four of the file's among them.
    juce::int64 searchHanded = 0, mostSearched = mostBytesBeforeStream + 4;
    uint32_t lastFour = 0;

    // The bytes of frames handed, at most so many (none before read() sets it).
    juce::int64 framesHanded = 0, framesBudget = 0;

    // Set only while read() decodes.
    juce::AudioBuffer<float>* audio = nullptr;
    int outputChannels = 0;
    int maxFrames = 0;
    int held = 0;
    int capacity = 0;
    bool outOfMemory = false;

    // The library passes over an ID3v2 tag at the stream's start by reading through the
    // size its header states (seven bits in each of the four bytes after the first six),
    // and looks for "fLaC" after a tag otherwise than elsewhere (a second tag it refuses,
    // and most junk). It is handed the header with a size of 0 instead, then the bytes
    // from the tag's end on: what follows the tag meets the same search.
    void passOverLeadingTag()
    {
        uint8_t header[10];

        if (source->read (header, sizeof (header)) == static_cast<int> (sizeof (header)) && std::memcmp (header, "ID3", 3) == 0)
        {
            const auto size = (header[6] & 0x7f) << 21 | (header[7] & 0x7f) << 14 | (header[8] & 0x7f) << 7 | (header[9] & 0x7f);
            std::memcpy (given, header, 6);
            std::memset (given + 6, 0, 4);
            givenLength = 10;
            mostSearched += givenLength;
            source->setPosition (static_cast<juce::int64> (sizeof (header)) + size);
            return;
        }

        source->setPosition (0);
    }

    // The file's bytes while the library looks for "fLaC", each hand ending at the first
    // "fLaC" in it: when the library takes one for the stream's start, it has been handed
    // nothing past it, and the block headers are read from there.
    int handSearched (FLAC__byte* buffer, int wanted)
    {
        const auto start = source->getPosition();
        const int got = source->read (buffer, static_cast<int> (std::clamp<juce::int64> (mostSearched - searchHanded, 0, wanted)));

        for (int i = 0; i < got; ++i)
        {
            lastFour = lastFour << 8 | buffer[i];

            if (lastFour == streamMarker)
            {
                source->setPosition (start + i + 1);
                return i + 1;
            }
        }

        return got;
    }

    // The metadata blocks after "fLaC", walked by the length each states without reading
    // what they hold: the library reads every byte of a block it ignores, and a file can
    // hold hundreds of MB of pictures. The library is handed the last stream information
    // in place of them all (it decodes by the last one it reads), then the frames.
    // Refused, as the library would fail on them: a stream information shorter than its
    // 34 bytes, an application block shorter than its four-byte id, a file without a
    // stream information or that ends among the blocks.
    Part walkMetadata()
    {
        uint8_t window[bufferBytes];
        juce::int64 windowStart = 0;
        int windowLength = 0;
        bool afterLongBlock = false;

        // `n` bytes of the file at `at`, from a window on the file itself, read again
        // where it does not hold them.
        const auto bytesAt = [&] (juce::int64 at, uint8_t* to, int n)
        {
            if (at < windowStart || at + n > windowStart + windowLength)
            {
                windowStart = at;
                windowLength = file.setPosition (at) ? std::max (0, file.read (window, afterLongBlock ? headerWindowBytes : bufferBytes)) : 0;

                if (windowLength < n)
                    return false;
            }

            std::memcpy (to, window + (at - windowStart), static_cast<size_t> (n));
            return true;
        };

        bool found = false;

        for (juce::int64 at = source->getPosition();;)
        {
            uint8_t header[blockHeaderBytes];

            if (! bytesAt (at, header, blockHeaderBytes))
                return Part::none;

            const bool last = (header[0] & 0x80) != 0;
            const int type = header[0] & 0x7f;
            const juce::int64 length = header[1] << 16 | header[2] << 8 | header[3];

            if (type == FLAC__METADATA_TYPE_STREAMINFO)
            {
                if (length < informationBytes || ! bytesAt (at + blockHeaderBytes, given + 4, informationBytes))
                    return Part::none;

                found = true;
            }

            if (type == FLAC__METADATA_TYPE_APPLICATION && length < 4)
                return Part::none;

            at += blockHeaderBytes + length;
            afterLongBlock = length >= longBlockBytes;

            if (last)
            {
                if (! found || at > file.getTotalLength())
                    return Part::none;

                // The buffer takes the file to be where its own last read left it.
                source.emplace (file, bufferBytes);
                source->setPosition (at);

                given[0] = 0x80 | FLAC__METADATA_TYPE_STREAMINFO;   // the last block
                given[1] = given[2] = 0;
                given[3] = informationBytes;
                givenLength = static_cast<int> (sizeof (given));
                givenHanded = 0;
                return Part::frames;
            }
        }
    }

    int hand (FLAC__StreamDecoderState state, FLAC__byte* buffer, int wanted)
    {
        // The library has left its search: at "fLaC", or at a frame before any stream
        // information, which is no stream to go by.
        if (part == Part::search && state != FLAC__STREAM_DECODER_SEARCH_FOR_METADATA)
            part = state == FLAC__STREAM_DECODER_READ_METADATA ? walkMetadata() : Part::none;

        if (part == Part::none)
            return 0;

        if (givenHanded < givenLength)
        {
            const int n = std::min (wanted, givenLength - givenHanded);
            std::memcpy (buffer, given + givenHanded, static_cast<size_t> (n));
            givenHanded += n;

            if (part == Part::search)
                searchHanded += n;

            return n;
        }

        if (part == Part::search)
        {
            const int got = handSearched (buffer, wanted);
            searchHanded += std::max (got, 0);
            return got;
        }

        const int got = source->read (buffer, static_cast<int> (std::clamp<juce::int64> (framesBudget - framesHanded, 0, wanted)));
        framesHanded += std::max (got, 0);
        return got;
    }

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

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder* decoder, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& d = *static_cast<Decoding*> (client);
        const int got = d.hand (FLAC__stream_decoder_get_state (decoder), buffer, static_cast<int> (std::min<size_t> (*bytes, INT_MAX)));

        if (got <= 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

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

    // Only the bytes handed, in order: no seeking, so none of the library's own look at
    // the stream's length or end.
    if (FLAC__stream_decoder_init_stream (d.decoder, Decoding::readBytes, nullptr, nullptr, nullptr, nullptr,
                                          Decoding::writeFrame, Decoding::takeMetadata, Decoding::passOver, &d)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        FLAC__stream_decoder_delete (d.decoder);
        d.decoder = nullptr;
        return;
    }

    d.passOverLeadingTag();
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

    // The bytes of the frames, from the first on: one budget for the whole take. A block
    // size the stream information leaves unknown (below the format's least) is the
    // format's largest. Every frame but the stream's last holds at least the least block
    // it states, so ten seconds take at most so many frames, each padded to a byte, their
    // samples reaching up to a block past ten seconds; bytes without a frame may lie
    // anywhere among them, up to the allowance for damage in all.
    const juce::int64 largest = d.maxBlock >= FLAC__MIN_BLOCK_SIZE ? d.maxBlock : FLAC__MAX_BLOCK_SIZE;
    const juce::int64 least = std::clamp<juce::int64> (d.minBlock, FLAC__MIN_BLOCK_SIZE, largest);
    const juce::int64 frames = (maxFrames + least - 1) / least;
    const juce::int64 samples = ((maxFrames + largest) * sampleBits (d.channels, d.bits) + 7) / 8;
    d.framesBudget = frames * (frameOverheadBytes (d.channels) + 1) + samples + damageAllowanceBytes;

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
