#pragma once

// A small VST 3 host on the bare SDK interfaces, with no JUCE in it: it loads a
// module the way a plain host does (dlopen, ModuleEntry, GetPluginFactory; ModuleExit
// and dlclose at the end), makes the component and its controller, and embeds the
// editor in an X11 window of its own. Its run loop keeps books of every event handler
// and timer the plug-in registers, serves them while a view is open, and can tell
// what is still registered at any moment.
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct _XDisplay;

namespace vesperon::sdkhost
{

using Steinberg::FUnknown;
using Steinberg::IPtr;
using Steinberg::tresult;

// Answers queryInterface for FUnknown and each of the listed interfaces. The objects
// live as long as the test that owns them; the count is kept for the plug-in's sake.
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** obj) override
    {
        *obj = nullptr;

        if (Steinberg::FUnknownPrivate::iidEqual (requested, FUnknown::iid))
            *obj = static_cast<FUnknown*> (static_cast<FirstInterface*> (this));

        ((*obj == nullptr && Steinberg::FUnknownPrivate::iidEqual (requested, Interfaces::iid)
              ? (void) (*obj = static_cast<Interfaces*> (this)) : (void) 0), ...);

        if (*obj == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override  { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

private:
    using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    std::atomic<int> references { 1 };
};

//==============================================================================
// How a host's run loop takes a handler out. The interface leaves it open whether one
// unregister call removes every descriptor (or timer) a handler holds or only one:
// Ardour's removes them all, the SDK's example host the first entry that names the
// handler, so a handler registered for two descriptors needs two calls there.
enum class RunLoopKind
{
    removesEveryEntry,
    removesOneEntryPerCall
};

// The host's run loop. Every entry holds a reference to its handler, as a host's
// smart pointer would, until the entry is unregistered. A host's run loop that still
// holds one when the module is gone releases it into code that is no longer there;
// this one keeps it and reports it instead.
class RecordingRunLoop final : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
    using IEventHandler = Steinberg::Linux::IEventHandler;
    using ITimerHandler = Steinberg::Linux::ITimerHandler;

    explicit RecordingRunLoop (RunLoopKind kindToUse = RunLoopKind::removesEveryEntry) : kind (kindToUse) {}

    tresult PLUGIN_API registerEventHandler (IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler (IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer (ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer (ITimerHandler* handler) override;

    // One turn of the loop: waits up to waitMs for a registered descriptor to become
    // readable, calls its handler, and fires every timer that is due.
    void serve (int waitMs);

    bool holdsNothing() const { return handlers.empty() && timers.empty(); }

    // The descriptors some handler is registered for, each once.
    std::set<int> descriptorsHeld() const;

    // What is still registered, for a failure message ("" when nothing is).
    std::string describeWhatIsHeld() const;

    int registrations() const { return registerCalls; }

    // Called after each call the loop makes into the plug-in (a descriptor's handler or
    // a timer), with what it called; for a case that checks the host's state after
    // every entry of the plug-in's.
    std::function<void (const char*)> afterEachCall;

private:
    struct EventEntry
    {
        IEventHandler* handler = nullptr;
        int fd = -1;
    };

    struct TimerEntry
    {
        ITimerHandler* handler = nullptr;
        Steinberg::Linux::TimerInterval interval = 0;
        std::chrono::steady_clock::time_point due;
    };

    bool holdsEntry (IEventHandler* handler, int fd) const;
    bool holdsTimer (ITimerHandler* handler) const;

    const RunLoopKind kind;
    std::vector<EventEntry> handlers;
    std::vector<TimerEntry> timers;
    int registerCalls = 0;
};

//==============================================================================
// A top-level X11 window that a view is embedded in, at a place on the screen (with no
// window manager the server puts it there). A host may destroy it before it is done
// with the view in it; it is then gone, and the host makes no request on it again.
class HostWindow
{
public:
    HostWindow (_XDisplay* display, int width, int height, int left = 0, int top = 0);
    ~HostWindow() { destroy(); }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    unsigned long id() const { return window; }
    int left() const { return screenX; }
    int top() const { return screenY; }
    bool gone() const { return window == 0; }
    void resize (int width, int height);
    void destroy();

    // The plug-in has put a window of its own into ours and mapped it.
    bool showsAChildWindow() const;

    // What the window shows on the screen now, row by row, one pixel value each
    // (empty when the window cannot be read).
    std::vector<unsigned long> picture() const;

private:
    _XDisplay* display = nullptr;
    unsigned long window = 0;
    int screenX = 0, screenY = 0;
};

// The frame a view is given: it resizes the host window and hands out the host's run
// loop, as a Linux host's frame does.
class Frame final : public HostObject<Steinberg::IPlugFrame>
{
public:
    Frame (RecordingRunLoop& loop, HostWindow& hostWindow) : runLoop (loop), window (hostWindow) {}

    tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** obj) override;
    tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // Runs as resizeView() begins: host code that runs inside a call of the plug-in's.
    std::function<void()> onResizeView;

private:
    RecordingRunLoop& runLoop;
    HostWindow& window;
};

class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override;
};

// The host's side of the controller's edits and notices. The plug-in calls it from its
// own code (its tick runs inside the run loop's call), so what a case hangs on
// setDirty() is host code that runs inside a call of the plug-in's.
class ComponentHandler final : public HostObject<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2>
{
public:
    tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

    tresult PLUGIN_API setDirty (Steinberg::TBool) override
    {
        ++dirtyCalls;

        if (onSetDirty)
            onSetDirty();

        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return Steinberg::kNotImplemented; }
    tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kNotImplemented; }

    std::function<void()> onSetDirty;
    int dirtyCalls = 0;
};

//==============================================================================
// A loaded module and its factory. unload() releases the factory, calls ModuleExit
// and closes the library; the destructor does it when the test did not.
class PluginModule
{
public:
    explicit PluginModule (const std::string& libraryPath);
    ~PluginModule() { unload(); }

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    const std::string& error() const { return loadError; }

    void unload();

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    std::string loadError;
};

// A plug-in instance as a host makes one: the first audio module class of the
// factory, initialised, its controller made from the class id it names, initialised,
// and the two connected. release() disconnects, terminates and releases both.
class PluginInstance
{
public:
    PluginInstance (Steinberg::IPluginFactory& factory, HostApplication& host);
    ~PluginInstance() { release(); }

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* audioComponent() const { return component; }
    Steinberg::Vst::IEditController* controller() const { return editController; }
    const std::string& error() const { return makeError; }

    void release();

private:
    IPtr<Steinberg::Vst::IComponent> component;
    IPtr<Steinberg::Vst::IEditController> editController;
    IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    std::string makeError;
};

} // namespace vesperon::sdkhost
