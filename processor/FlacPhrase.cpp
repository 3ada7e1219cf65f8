#include "FlacPhrase.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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
    unsigned int rate = 0, channels = 0, bits = 0;
    FLAC__uint64 claimed = 0;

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

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& d = *static_cast<Decoding*> (client);
        const int got = *bytes > 0 ? d.source.read (buffer, static_cast<int> (std::min<size_t> (*bytes, INT_MAX))) : 0;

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
