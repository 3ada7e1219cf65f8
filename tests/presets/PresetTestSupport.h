/*
 * Shared helpers for preset tests: XML text nested to a chosen depth, a Linux inotify counter of
 * folder activity, state round trips through memory blocks, and a gtest fixture that points the
 * user folders at a fresh scratch folder for each test. FolderWatch's counters change only when
 * collect drains the kernel queue, so collect (or clear) must run before they are read. The
 * fixture sets the folder overrides before it constructs the processor, and TearDown destroys the
 * processor before it clears them and deletes the folder.
 */
#pragma once

#include "ScratchFolder.h"

#include <ParameterSpec.h>
#include <PresetManager.h>
#include <UserFolders.h>
#include <VesperonProcessor.h>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

namespace vesperon::test
{

// XML text of `levels` elements named tag, each inside the one before.
inline juce::String nestedElements (int levels, const std::string& tag)
{
    std::string text;

    // For example, levels 2 and tag "a" give "<a><a></a></a>"; zero or negative levels give an
    // empty string.
    for (int i = 0; i < levels; ++i)
        text += "<" + tag + ">";

    for (int i = 0; i < levels; ++i)
        text += "</" + tag + ">";

    return juce::String (text);
}

// What is done in one folder, as the kernel reports it: listings of the folder itself,
// and opens and reads of each file in it. Counting them shows how much work a step
// costs without timing anything.
class FolderWatch
{
public:
    explicit FolderWatch (const juce::File& folder)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)),
          watch (fd < 0 ? -1 : ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS))
    {
    }

    ~FolderWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const noexcept { return watch >= 0; }

    // Takes in what the kernel reported since the last call; false when it lost events.
    bool collect()
    {
        // Aligned so each event header can be read in place by the cast below.
        alignas (inotify_event) char buffer[64 * 1024];
        bool complete = true;

        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));

            // With IN_NONBLOCK, an empty queue makes read return -1 instead of waiting, which ends
            // the drain; so does an fd of -1.
            if (got <= 0)
                return complete;

            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                const std::string name = event->len > 0 ? event->name : "";

                // An event without a name concerns the watched folder itself: its opens count as
                // listings, and its reads are ignored.
                if ((event->mask & IN_Q_OVERFLOW) != 0)
                    complete = false;
                else if (name.empty() && (event->mask & IN_OPEN) != 0)
                    ++listings;
                else if ((event->mask & IN_OPEN) != 0)
                    ++opens[name];
                else if ((event->mask & IN_ACCESS) != 0 && ! name.empty())
                    ++reads[name];

                // Each record is the fixed header plus len bytes of padded name.
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }
    }

    void clear()
    {
        // Drains pending events first, so activity from before the clear is not counted later.
        collect();
        listings = 0;
        opens.clear();
        reads.clear();
    }

    // Zero when no file was opened.
    int mostOpensOfOneFile() const
    {
        int most = 0;

        for (const auto& [name, count] : opens)
            most = std::max (most, count);

        return most;
    }

    int listings = 0;
    std::map<std::string, int> opens, reads;

private:
    const int fd;
    const int watch;
};

inline juce::MemoryBlock stateOf (VesperonProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void load (VesperonProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// A processor whose user folders live in a fresh temporary folder.
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = makeScratchFolder ("vesperon-presets");
        ASSERT_TRUE (root.isDirectory());
        platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
        processor = std::make_unique<VesperonProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    juce::File presetsFolder() const
    {
        // Where the presets folder lands under the AppData override.
        return root.getChildFile ("AppData/Ulvak Vazerivavur/The Vesperon/Presets");
    }

    PresetManager& presets() { return *processor->presetManager; }

    juce::MemoryBlock stateOf() const { return test::stateOf (*processor); }
    void load (const juce::MemoryBlock& block) const { test::load (*processor, block); }
    // Static forms let a test apply the same helpers to a second processor.
    static juce::MemoryBlock stateOf (VesperonProcessor& p) { return test::stateOf (p); }
    static void load (VesperonProcessor& p, const juce::MemoryBlock& block) { test::load (p, block); }

    float value (int row) const
    {
        return processor->parameters.getRawParameterValue (getParameterSpec (row).id)->load();
    }

    float defaultOf (int row) const
    {
        auto* p = processor->parameters.getParameter (getParameterSpec (row).id);
        // The default is kept in the 0..1 range and converted back to plain units.
        return p->convertFrom0to1 (p->getDefaultValue());
    }

    void set (int row, float plain)
    {
        auto* p = processor->parameters.getParameter (getParameterSpec (row).id);
        // Goes through setValueNotifyingHost, so listeners hear it as they would a user change.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    juce::String effectOrder() const
    {
        return processor->parameters.state.getProperty ("effectOrder").toString();
    }

    // Writes a preset file by hand, as another program or an older version might.
    void writePreset (const juce::String& name, const juce::String& xml) const
    {
        // A failed ASSERT here returns from this helper only, not from the calling test.
        ASSERT_TRUE (presetsFolder().getChildFile (name + ".reverb").replaceWithText (xml));
    }

    // Declared before processor, so JUCE's GUI support is set up before it and torn down after it.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root;
    std::unique_ptr<VesperonProcessor> processor;
};

} // namespace vesperon::test
