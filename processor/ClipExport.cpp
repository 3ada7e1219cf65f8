/*
 * Writes clips of the processor's current render to 24-bit WAV files in a renders folder under the
 * user's music folder, and returns their full paths, with an empty string meaning no file. Each
 * clip getter passes its own cache and kind to exportClip, which holds the message-state lock
 * throughout. exportClip reuses the cached path while that render's file still exists, and
 * otherwise names the file from the render's cached base name. writeRenderWav then checks every
 * write, reads the file back, and deletes any file that failed.
 */
#include "VesperonProcessor.h"

#include "DspMath.h"
#include "FileAttributes.h"
#include "NewFileStream.h"
#include "UserFolders.h"
#include "WallClock.h"

namespace vesperon
{

namespace
{
    // Passed as `which`: any value other than swellClip or tailClip takes the swell-plus-phrase
    // branch of exportClip.
    enum ClipKind { swellClip, tailClip, swellAndPhraseClip };

    juce::String sanitiseLengthLabel (const juce::String& label)
    {
        // Slashes become hyphens and the separator sequence becomes a space. After that, only
        // ASCII letters, digits, space, hyphen and dot survive, so "1/4" becomes "1-4".
        return label.replace ("/", "-")
                    .replace (juce::String::fromUTF8 (" \xc2\xb7 "), " ")
                    .retainCharacters ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz -.");
    }

    // Reads back what landed on disk: a header the writer never finished, or a disk
    // that filled up on the way, shows up here as a wrong shape or length.
    bool fileHolds (const juce::File& file, int channels, int samples, double sampleRate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        return reader != nullptr
            && static_cast<int> (reader->numChannels) == channels
            && reader->lengthInSamples == samples
            && reader->bitsPerSample == 24
            && nearlyEqual (reader->sampleRate, sampleRate);
    }
}

juce::File VesperonProcessor::getRendersFolder()
{
    return platform::getUserMusicFolder()
               .getChildFile ("Ulvak Vazerivavur")
               .getChildFile ("The Vesperon")
               .getChildFile ("Renders");
}

juce::String VesperonProcessor::writeRenderWav (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& name)
{
    const auto folder = getRendersFolder();

    if (! folder.createDirectory().wasOk())
        return {};

    // A name already taken gets a number appended, so an export never overwrites an earlier clip.
    const auto file = folder.getNonexistentChildFile (juce::File::createLegalFileName (name), ".wav", false);

    // Created here, never opened through a link: a dangling one sitting at the free name
    // (it counts as no file) would otherwise put the clip wherever it points, outside
    // the renders folder.
    auto stream = platform::NewFileOutputStream::create (file, 32768);

    if (stream == nullptr)
        return {};

    auto* rawStream = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (rawStream, sampleRate,
                             juce::AudioChannelSet::canonicalChannelSet (buffer.getNumChannels()),
                             24, {}, 0));

    // Without a writer the stream is still owned here, so it is closed before the empty file it
    // created is removed.
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return {};
    }

    stream.release();   // the writer owns it now

    // Each step still runs after an earlier one fails, and ok only moves from true to false. The
    // stream's own failure flag catches a full disk.
    bool ok = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    ok = writer->flush() && ok;
    rawStream->flush();
    ok = ! rawStream->hasFailed() && ok;
    writer.reset();   // finishes the header and closes the file

    ok = ok && fileHolds (file, buffer.getNumChannels(), buffer.getNumSamples(), sampleRate);

    // A failed file is removed, so no partial clip stays behind and no cache records its path.
    if (! ok)
    {
        file.deleteFile();
        return {};
    }

    return file.getFullPathName();
}

// Cached per render id, so the clips of one render share a name and timestamp. The lock is
// re-entrant, which lets exportClip call this while holding it.
juce::String VesperonProcessor::getRenderBaseName (const dsp::RenderResult& result)
{
    const juce::ScopedLock lock (messageStateLock);

    if (baseNameCache.renderId == result.renderId && baseNameCache.path.isNotEmpty())
        return baseNameCache.path;

    const auto name = "Vesperon " + result.reverbTypeName + " " + sanitiseLengthLabel (result.lengthLabel)
                    + " " + platform::formatLocalTime ("%Y%m%d-%H%M%S");
    baseNameCache = { result.renderId, name };
    return name;
}

juce::String VesperonProcessor::exportClip (ExportCacheEntry& cache, int which)
{
    const juce::ScopedLock lock (messageStateLock);
    const auto result = currentResult;   // stays alive for the whole export

    if (result == nullptr)
        return {};

    const auto& source = which == tailClip ? result->tail : result->swell;

    if (source.getNumSamples() <= 0)
        return {};

    if (cache.renderId == result->renderId)
    {
        const auto cached = platform::getFileAttributes (juce::File (cache.path));

        if (cached.exists && ! cached.isFolder)
            return cache.path;
    }

    auto name = getRenderBaseName (*result);
    juce::String path;

    if (which == swellClip)
    {
        name << (result->tail.getNumSamples() > 0 ? " swell" : "");
        path = writeRenderWav (result->swell, result->sampleRate, name);
    }
    else if (which == tailClip)
    {
        name << " tail";
        path = writeRenderWav (result->tail, result->sampleRate, name);
    }
    else
    {
        name << " swell+phrase";
        const auto& swell = result->swell;
        const auto& phrase = result->phrase;
        const int s = swell.getNumSamples();
        const int p = phrase.getNumSamples();
        // Always stereo: the swell first, then the phrase from sample s on. A mono source fills
        // both channels, since std::min maps channel 1 to its channel 0.
        juce::AudioBuffer<float> joined (2, s + p);
        joined.clear();

        for (int c = 0; c < 2; ++c)
        {
            if (swell.getNumChannels() > 0)
                joined.copyFrom (c, 0, swell, std::min (c, swell.getNumChannels() - 1), 0, s);

            if (phrase.getNumChannels() > 0 && p > 0)
                joined.copyFrom (c, s, phrase, std::min (c, phrase.getNumChannels() - 1), 0, p);
        }

        path = writeRenderWav (joined, result->sampleRate, name);
    }

    // Only a written file is cached, so a failed export is tried again on the next call.
    if (path.isNotEmpty())
        cache = { result->renderId, path };

    return path;
}

juce::String VesperonProcessor::getSwellFile() { return exportClip (swellClipCache, swellClip); }
juce::String VesperonProcessor::getTailFile() { return exportClip (tailClipCache, tailClip); }
juce::String VesperonProcessor::getSwellAndPhraseFile() { return exportClip (swellAndPhraseClipCache, swellAndPhraseClip); }

} // namespace vesperon
