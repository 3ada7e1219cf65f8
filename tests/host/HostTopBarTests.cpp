// The top bar of the built bundle's editor, opened by JUCE's VST 3 hosting in a real
// window under Xvfb and driven with xdotool's pointer and keys: the preset browser,
// the save dialog and the delete question, the skin and "OPEN RENDERS FOLDER" from the
// main menu. What the plug-in did is read back through the hosted instance and from
// the files it wrote.
#include "HostedEditor.h"
#include "PluginWindows.h"

using namespace vesperon;
using namespace vesperon::hosttest;
using namespace vesperon::hosttest::editorPoints;

namespace
{
namespace x11 = test::x11;

const juce::File pictureFolder { VESPERON_HOST_PICTURES_DIR };

struct ParameterChanges : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int count = 0;
};

int programNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;

    return -1;
}

class HostTopBar : public HostedEditorTest
{
protected:
    static juce::File presetFile (const juce::String& name)
    {
        return home.getChildFile (".config/Ulvak Vazerivavur/The Vesperon/Presets").getChildFile (name + ".reverb");
    }
};
}

// The browser opens at the preset button with a sub-menu per category; the first
// preset of VOCALS, clicked, becomes the host's program, and the hosted parameters are
// those the host gets by choosing that program itself.
TEST_F (HostTopBar, FactoryPresetPickedInTheBrowserReachesTheHost)
{
    ParameterChanges changes;
    instance->addListener (&changes);
    openEditor();

    const auto menu = openMenu (window->at (presetButton), pictureFolder.getChildFile ("host-preset-menu.png"));
    ASSERT_TRUE (menu.has_value());
    ASSERT_EQ (menu->rows.size(), 6u) << "four categories, a separator and SAVE AS...: no YOURS, no DELETE";
    const auto vocals = openSubMenu (*menu, 1, pictureFolder.getChildFile ("host-preset-menu-vocals.png"));
    ASSERT_TRUE (vocals.has_value());
    EXPECT_EQ (vocals->rows.size(), 3u);
    x11::grabScreenArea (menu->bounds.getUnion (vocals->bounds).expanded (4), pictureFolder.getChildFile ("host-preset-browser-open.png"));

    const int ghostVocal = programNamed (*instance, "Ghost Vocal");
    ASSERT_GT (ghostVocal, 0);
    ASSERT_EQ (instance->getCurrentProgram(), 0);
    ASSERT_TRUE (clickMenuEntry (vocals->rowCentre (0)));
    EXPECT_TRUE (pumpUntil ([&] { return instance->getCurrentProgram() == ghostVocal; }, 10000))
        << "the host's program is still " << instance->getCurrentProgram();
    EXPECT_TRUE (pumpUntil ([] { return menuWindows().isEmpty(); }, 10000));
    instance->removeListener (&changes);
    EXPECT_GT (changes.count, 0) << "the host hears the parameters change";

    auto reference = load();
    ASSERT_NE (reference, nullptr);
    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    reference->setCurrentProgram (ghostVocal);
    int differFromDefaults = 0;

    for (int i = 0; i < 36; ++i)
    {
        const auto* ours = instance->getParameters()[i];
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (ours->getValue() - reference->getParameters()[i]->getValue()) < 1.0e-5f; }, 5000))
            << ours->getName (64) << ": " << ours->getValue() << " vs " << reference->getParameters()[i]->getValue();
        differFromDefaults += std::abs (ours->getValue() - fresh->getParameters()[i]->getValue()) > 1.0e-5f ? 1 : 0;
    }

    EXPECT_GT (differFromDefaults, 0);
}
