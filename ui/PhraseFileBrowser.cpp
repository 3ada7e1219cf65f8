#include "PhraseFileBrowser.h"

namespace vesperon::ui
{

class PhraseFileBrowser::Browser : public juce::FileBrowserComponent
{
public:
    Browser (int browserFlags, const juce::FileFilter* shownFiles)
        : FileBrowserComponent (browserFlags, juce::File(), shownFiles, nullptr)
    {
        addMouseListener (&releases, true);
    }

    ~Browser() override
    {
        removeMouseListener (&releases);
    }

    void fileClicked (const juce::File& file, const juce::MouseEvent& e) override
    {
        // A press that the framework counts as the next of a multiple click continues
        // it only on the row the press before it fell on.
        pressContinuesClick = e.getNumberOfClicks() > 1 && file == lastPressed;
        lastPressed = file;
        FileBrowserComponent::fileClicked (file, e);
    }

    void fileDoubleClicked (const juce::File& file) override
    {
        // A release names the row under it now, which a new listing may have put there
        // since the press.
        if (releases.multipleClick && ! (pressContinuesClick && file == lastPressed))
            return;

        FileBrowserComponent::fileDoubleClicked (file);
    }

private:
    // A row hands a multiple click's release to the listeners of the rows' parents
    // before it makes the release a double-click, and the double-click after it: what
    // lies between is a double-click of the pointer, not Return.
    struct Releases : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override { multipleClick = false; }
        void mouseUp (const juce::MouseEvent& e) override { multipleClick = e.getNumberOfClicks() > 1; }
        void mouseDoubleClick (const juce::MouseEvent&) override { multipleClick = false; }

        bool multipleClick = false;
    };

    Releases releases;
    juce::File lastPressed;
    bool pressContinuesClick = false;
};

PhraseFileBrowser::PhraseFileBrowser (const juce::String& title, const juce::String& filePatterns, int browserFlags)
    : filter (filePatterns, (browserFlags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : "", {}),
      browser (std::make_unique<Browser> (browserFlags, &filter)),
      dialogBox (title, {}, *browser, false, browser->findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
}

PhraseFileBrowser::~PhraseFileBrowser()
{
    dialogBox.exitModalState (0);
}

void PhraseFileBrowser::launchAsync (std::function<void (const juce::File&)> onClosed)
{
    dialogBox.centreWithDefaultSize (nullptr);

    // The box is a member: while it lives, so does this.
    dialogBox.enterModalState (true, juce::ModalCallbackFunction::create (
                                   [this, box = juce::Component::SafePointer<juce::Component> (&dialogBox),
                                    onClosed = std::move (onClosed)] (int result)
                                   {
                                       if (box == nullptr)
                                           return;

                                       // Cancelling hides the box; so does choosing, as the
                                       // framework's chooser goes once it has an answer.
                                       box->setVisible (false);
                                       const bool chosen = result != 0 && browser->getNumSelectedFiles() > 0;
                                       onClosed (chosen ? browser->getSelectedFile (0) : juce::File());
                                   }),
                               false);
}

}
