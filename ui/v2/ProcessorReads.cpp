/*
 * Each read tries the processor's message-state lock without blocking. If it gets the lock, it
 * refreshes its cached copy. Either way it returns the cache, which until the first success holds
 * null, the default order or false.
 */
#include "ProcessorReads.h"

#include "VesperonProcessor.h"

namespace vesperon::ui::v2
{

std::shared_ptr<dsp::RenderResult> ProcessorReads::result() const
{
    const juce::ScopedTryLock lock (processor.getMessageStateLock());

    if (lock.isLocked())
        lastResult = processor.getCurrentResult();

    return lastResult;
}

// The take mutex is only ever held for a pointer copy.
bool ProcessorReads::hasTake() const { return processor.getTake() != nullptr; }

ModuleOrder ProcessorReads::moduleOrder() const
{
    const juce::ScopedTryLock lock (processor.getMessageStateLock());

    if (lock.isLocked())
        lastOrder = processor.getModuleOrder();

    return lastOrder;
}

bool ProcessorReads::dragsSwellAndPhrase() const
{
    const juce::ScopedTryLock lock (processor.getMessageStateLock());

    if (lock.isLocked())
        lastDragMode = processor.dragsSwellAndPhrase();

    return lastDragMode;
}

} // namespace vesperon::ui::v2
