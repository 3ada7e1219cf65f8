#pragma once

#include "ModuleOrder.h"
#include "RenderTypes.h"

#include <memory>

namespace vesperon
{
class VesperonProcessor;
}

namespace vesperon::ui::v2
{

// The drop zone's and the drag buttons' reads of the processor state that a host
// thread may hold locked for a whole state load. A frame never waits for it: when
// the state is busy, the value last read stands until a later frame gets through.
class ProcessorReads
{
public:
    explicit ProcessorReads (VesperonProcessor& p) : processor (p) {}

    std::shared_ptr<dsp::RenderResult> result() const;
    bool hasTake() const;
    ModuleOrder moduleOrder() const;
    bool dragsSwellAndPhrase() const;

private:
    VesperonProcessor& processor;
    mutable std::shared_ptr<dsp::RenderResult> lastResult;
    mutable ModuleOrder lastOrder = defaultModuleOrder();
    mutable bool lastDragMode = false;
};

} // namespace vesperon::ui::v2
