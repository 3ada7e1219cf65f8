#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesperon::ui
{
// The framework's own file browser in its dialog box, for a desktop without a native
// chooser: what juce::FileChooser shows there, except for what a double-click picks.
//
// The framework counts a press as one more of a multiple click wherever in the window
// it lands. A double-click that opens a folder, and a press on the same spot soon
// after, so make a double-click on the row the new listing put under the pointer: the
// box closed with a file the user never pointed at. Here a double-click counts only
// when both of its presses, and its release, fell on the same file or folder. Return
// on a row and in the file name box work as they always do.
//
// Message thread only.
class PhraseFileBrowser
{
public:
    PhraseFileBrowser (const juce::String& title, const juce::String& filePatterns, int browserFlags);
    ~PhraseFileBrowser();

    // Shows the box, modal, and returns at once. onClosed gets the chosen file, or
    // juce::File() when the box was cancelled; it is never called once this is gone.
    void launchAsync (std::function<void (const juce::File&)> onClosed);

    juce::FileChooserDialogBox& getDialogBox() noexcept { return dialogBox; }

private:
    class Browser;

    juce::WildcardFileFilter filter;
    std::unique_ptr<Browser> browser;
    juce::FileChooserDialogBox dialogBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhraseFileBrowser)
};
}
