#pragma once

#include "RenderTypes.h"

#include <ModuleOrder.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace vesperon
{

// Everything the editor shows of the processor that is not an atomic of its own, as
// one immutable snapshot.
//
// Hosts call state, program and preset functions on their own threads, and those
// write plain fields (strings among them) under the processor's message-state lock.
// The editor must never read such a field while a host thread writes it, nor stall a
// frame behind a long state load, so it reads this view instead:
//
//     const auto view = processor.getEditorView();   // never null, never blocks
//     if (view->result != nullptr) ...
//
// The processor's timer rebuilds the view on every tick that finds the lock free and
// publishes a new one only when something in it changed; `serial` then moves on, so
// a frame can tell "nothing changed" by comparing one number. After an action of its
// own (a click that changes the drag mode, say) the editor may call
// `refreshEditorView()` to see the result in the same frame; that only tries the lock.
//
// What the editor reads elsewhere, without a lock: the parameter cache (plain values
// by table row), the preview and host atomics (`previewPlaying`, `hostBpm`,
// `hostPositionKnown`, ...), `getPreviewProgress()`, and the capture state. Nothing
// the processor calls back reaches the editor: the editor polls this view on the
// message thread, so no callback ever runs into a closed editor. Editor code must
// not assign processor or preset-manager callbacks (`PresetManager::onPresetChanged`).
struct EditorView
{
    // The latest accepted render, or null. Immutable once published.
    std::shared_ptr<const dsp::RenderResult> result;
    bool hasTake = false;

    int activeSlot = 0;        // compare slot A (0) or B (1)
    int currentProgram = 0;    // host program number
    int selectedEffect = 0;    // rack card shown
    ModuleOrder moduleOrder = defaultModuleOrder();
    bool swellAndPhrase = false;   // the drag mode

    // The current preset as the top bar shows it, and the user's preset names.
    juce::String presetName;
    int presetIndex = 0;
    bool presetModified = false;
    juce::StringArray userPresetNames;

    // Moves on with every published change; 0 for the view before the first tick.
    juce::uint64 serial = 0;

    // Equal in everything shown (serial left out).
    bool showsSameAs (const EditorView& other) const noexcept;
};

} // namespace vesperon
