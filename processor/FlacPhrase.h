#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace vesperon
{

// The first frames of a FLAC stream, as the FLAC library decodes them from the bytes,
// whatever its stream information claims of their number.
//
// The framework's reader takes the total in the stream information as the stream's
// length: of a total of 0 (what an encoder writes that does not know the length, as
// flac on a pipe) or of 2^32 (which it reads as 0) it decodes the whole stream as it
// opens, a third of a second for ten minutes of stereo sound; of 2^32 + N it reads N
// frames of a file that holds far more; past the end of a total
// larger than the file holds it makes up silence. Here the frames are decoded one by
// one, only as many as are asked for, and the total is only a guess at how long a
// buffer they need.
//
// The stream's shape (rate, channels, bits) is its stream information's. A frame of
// another shape ends the frames taken, as it ends what libsndfile and sox decode: it
// would be another stream's, at another rate, or scaled or laid out otherwise. A
// damaged frame is what the library recovers of it: it finds the next frame after
// bytes it cannot read and gives silence in place of the frames lost there (up to 50
// of them, as the numbers of the frames around them tell), and a frame that fails its
// checksum comes as silence of its length, as the flac tool decodes them (sox leaves
// out what was lost; libsndfile stops at the first fault).
//
// The bytes read are those the frames taken can need, not the file's. Metadata blocks
// and an ID3v2 tag at the start are passed over by seeking, whatever their size: the
// library would read through every byte of a block it ignores. It is handed the stream
// information, then the frames, and those no more bytes than ten seconds of the
// stream's largest frames fill with an allowance for damage besides: the library
// searches bytes that hold no frame for the next one to the end of the file, and a run
// of them anywhere within that budget is passed over as it passes over it. Bytes
// before "fLaC" other than that tag are bounded alike, with no shape known yet.
class FlacPhraseDecoder
{
public:
    // Reads the stream up to its first frame. The stream must outlive the decoder, and
    // seek.
    explicit FlacPhraseDecoder (juce::InputStream& source);
    ~FlacPhraseDecoder();

    FlacPhraseDecoder (const FlacPhraseDecoder&) = delete;
    FlacPhraseDecoder& operator= (const FlacPhraseDecoder&) = delete;

    // False when the stream has no stream information: then it has no shape to go by.
    bool isOpen() const noexcept;

    // From the stream information (0 when there is none).
    double getSampleRate() const noexcept;

    // Decodes frames from the first on until maxFrames are held or the stream's frames
    // end, and gives them in audio: its first channel, and its second when it has two or
    // more, as the framework's readers scale them. The buffer is made no longer than
    // maxFrames. Returns the frames held (0 when none, or when memory ran out); call once.
    int read (juce::AudioBuffer<float>& audio, int maxFrames);

private:
    struct Decoding;
    std::unique_ptr<Decoding> decoding;
};

} // namespace vesperon
