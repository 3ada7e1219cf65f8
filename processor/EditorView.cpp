// The editor's snapshot of the processor, built under the message-state lock.
#include "VesperonProcessor.h"

#include "PresetManager.h"

namespace vesperon
{

bool EditorView::showsSameAs (const EditorView& o) const noexcept
{
    // Compares the render by pointer, not by contents, so a newly accepted render counts as a
    // change even if it sounds the same.
    return result == o.result && hasTake == o.hasTake && activeSlot == o.activeSlot
        && currentProgram == o.currentProgram && selectedEffect == o.selectedEffect
        && moduleOrder == o.moduleOrder && swellAndPhrase == o.swellAndPhrase
        && presetName == o.presetName && presetIndex == o.presetIndex
        && presetModified == o.presetModified && userPresetNames == o.userPresetNames;
}

std::shared_ptr<const EditorView> VesperonProcessor::getEditorView() const
{
    return std::atomic_load (&editorView);
}

bool VesperonProcessor::refreshEditorView()
{
    // Only tries the lock. While a host thread holds it, this returns false at once and the
    // published view stays as it was.
    const juce::ScopedTryLock lock (messageStateLock);

    if (! lock.isLocked())
        return false;

    publishEditorView();
    return true;
}

void VesperonProcessor::publishEditorView()
{
    // Only ever called with messageStateLock held, so no host call is half way.
    EditorView next;
    next.result = currentResult;
    next.hasTake = getTake() != nullptr;
    next.activeSlot = activeSlot;
    next.currentProgram = currentProgram;
    next.selectedEffect = selectedEffect;
    next.moduleOrder = getModuleOrder();
    next.swellAndPhrase = dragsSwellAndPhrase();

    if (presetManager != nullptr)
    {
        next.presetName = presetManager->currentName;
        next.presetIndex = presetManager->currentIndex;
        next.presetModified = presetManager->modified;
        next.userPresetNames = presetManager->userPresetNames;
    }

    const auto previous = std::atomic_load (&editorView);

    // `previous` is dereferenced unchecked, so editorView must hold a view from construction on.
    // An unchanged view keeps its serial.
    if (next.showsSameAs (*previous))
        return;

    next.serial = previous->serial + 1;
    // Readers calling getEditorView get either the old snapshot or the new one whole, never a mix.
    std::atomic_store (&editorView, std::shared_ptr<const EditorView> (std::make_shared<EditorView> (std::move (next))));
}

} // namespace vesperon
