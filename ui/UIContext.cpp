/*
 * Builds the editor's context from a processor and routes control edits through the processor's
 * parameter state. Each undo transaction is named after the parameter's display name or a given
 * name. Rows outside the parameter table are ignored.
 */
#include "UIContext.h"

#include "VesperonProcessor.h"

namespace vesperon::ui
{
namespace
{
bool validRow (int row)
{
    return row >= 0 && row < numParameterSpecs;
}
}

UIContext makeUIContext (VesperonProcessor& processor, AnimationManager& animation)
{
    return { processor, processor.parameters, processor.parameterCache, animation };
}

void UIContext::beginUndoTransaction (int row) const
{
    if (! validRow (row))
        return;

    processor.parameters.beginTransaction (getParameterSpec (row).name);
}

void UIContext::beginUndoTransaction (const juce::String& name) const
{
    processor.parameters.beginTransaction (name);
}

void UIContext::setParameter (int row, float plainValue, const juce::String& undoName) const
{
    if (! validRow (row))
        return;

    const auto& definition = getParameterSpec (row);
    auto* parameter = parameters.getParameter (definition.id);

    // A row whose id has no parameter does nothing, and no transaction is named.
    if (parameter == nullptr)
        return;

    processor.parameters.beginTransaction (undoName.isNotEmpty() ? undoName : juce::String (definition.name));

    // The gesture goes out even when the value stays, so hosts see a complete edit.
    parameter->beginChangeGesture();
    // The plain value is mapped to 0..1 through the parameter's range before the host is told.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}
}
