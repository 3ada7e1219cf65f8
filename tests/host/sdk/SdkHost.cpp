/*
 * A small VST 3 host for tests. RecordingRunLoop keeps a referenced entry for each event handler
 * and timer the plug-in registers, and serve() polls those descriptors and fires due timers.
 * HostWindow is the X11 window the editor embeds in, and Frame hands that run loop to the view and
 * resizes the window when the view asks. PluginModule opens the library, starts it and takes its
 * factory; unload() reverses that. PluginInstance makes the first audio component and its
 * controller, initialises and connects them, and release() undoes this in reverse order.
 */
#include "SdkHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

// The identifiers of the interfaces this host asks for or answers to.
namespace Steinberg
{
// Each macro defines the iid of one interface in this translation unit, which the iidEqual
// comparison and the ::iid arguments below need.
DEF_CLASS_IID (FUnknown)
DEF_CLASS_IID (IPluginFactory)
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)

namespace Linux
{
DEF_CLASS_IID (IRunLoop)
}

namespace Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IHostApplication)
DEF_CLASS_IID (IComponentHandler)
DEF_CLASS_IID (IComponentHandler2)
}
} // namespace Steinberg

namespace vesperon::sdkhost
{

namespace
{
    // Takes a handler's entries out of the books, every one of them or the first, and
    // drops the references they held.
    template <typename Entries, typename Handler>
    tresult forget (Entries& entries, Handler* handler, RunLoopKind kind)
    {
        // found records whether any entry went. Under removesOneEntryPerCall, later entries of the
        // handler are skipped. A handler held on descriptors 3 and 4 then needs two unregister
        // calls: the first takes out 3, the second takes out 4.
        bool found = false;

        for (auto entry = entries.begin(); entry != entries.end();)
        {
            if (entry->handler != handler || (found && kind == RunLoopKind::removesOneEntryPerCall))
            {
                ++entry;
                continue;
            }

            // erase gives the next entry, so the loop must not step forward here. The release
            // balances the addRef taken at registration.
            entry = entries.erase (entry);
            handler->release();
            found = true;
        }

        // kResultFalse when the handler held nothing, as on a second unregister under
        // removesEveryEntry.
        return found ? Steinberg::kResultTrue : Steinberg::kResultFalse;
    }
}

//==============================================================================
bool RecordingRunLoop::holdsEntry (IEventHandler* handler, int fd) const
{
    return std::any_of (handlers.begin(), handlers.end(), [&] (const EventEntry& e) { return e.handler == handler && e.fd == fd; });
}

bool RecordingRunLoop::holdsTimer (ITimerHandler* handler) const
{
    return std::any_of (timers.begin(), timers.end(), [&] (const TimerEntry& e) { return e.handler == handler; });
}

tresult PLUGIN_API RecordingRunLoop::registerEventHandler (IEventHandler* handler, Steinberg::Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return Steinberg::kInvalidArgument;

    // Counts every accepted call, including a repeat that adds no entry.
    ++registerCalls;

    // A loop that removes a handler whole keeps a descriptor once per handler; the
    // other keeps every registration as an entry of its own.
    if (kind == RunLoopKind::removesEveryEntry && holdsEntry (handler, fd))
        return Steinberg::kResultTrue;

    // The entry's reference keeps the handler alive until forget() releases it; TearDown expects
    // no entries and so no such references left.
    handler->addRef();
    handlers.push_back ({ handler, fd });
    return Steinberg::kResultTrue;
}

tresult PLUGIN_API RecordingRunLoop::unregisterEventHandler (IEventHandler* handler)
{
    return forget (handlers, handler, kind);
}

tresult PLUGIN_API RecordingRunLoop::registerTimer (ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds)
{
    // A zero interval is refused rather than kept as a timer due on every turn.
    if (handler == nullptr || milliseconds == 0)
        return Steinberg::kInvalidArgument;

    ++registerCalls;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    // Under removesEveryEntry a repeated registration reschedules the existing timer. The other
    // kind adds a second entry with a reference of its own.
    if (kind == RunLoopKind::removesEveryEntry)
    {
        for (auto& timer : timers)
        {
            if (timer.handler == handler)
            {
                timer.interval = milliseconds;
                timer.due = due;
                return Steinberg::kResultTrue;
            }
        }
    }

    handler->addRef();
    timers.push_back ({ handler, milliseconds, due });
    return Steinberg::kResultTrue;
}

tresult PLUGIN_API RecordingRunLoop::unregisterTimer (ITimerHandler* handler)
{
    return forget (timers, handler, kind);
}

void RecordingRunLoop::serve (int waitMs)
{
    // A snapshot taken before polling, with owners parallel to descriptors, so registrations made
    // during the calls do not disturb the loop.
    std::vector<pollfd> descriptors;
    std::vector<IEventHandler*> owners;

    for (const auto& entry : handlers)
    {
        descriptors.push_back ({ entry.fd, POLLIN, 0 });
        owners.push_back (entry.handler);
    }

    // A timeout (0) or an error (-1) skips every event handler, but timers are still checked.
    // waitMs bounds the wait, so serve(10) blocks at most 10 ms.
    if (::poll (descriptors.data(), (nfds_t) descriptors.size(), waitMs) > 0)
    {
        // A handler may register or unregister others from inside its call: each one
        // is called only while it still holds its descriptor.
        for (size_t i = 0; i < descriptors.size(); ++i)
        {
            // revents also reports POLLHUP or POLLERR, and those call the handler too.
            if (descriptors[i].revents != 0 && holdsEntry (owners[i], descriptors[i].fd))
            {
                owners[i]->onFDIsSet (descriptors[i].fd);

                if (afterEachCall)
                    afterEachCall ("the run loop's call of an event handler");
            }
        }
    }

    const auto now = std::chrono::steady_clock::now();
    std::vector<ITimerHandler*> due;

    for (auto& timer : timers)
    {
        if (timer.due <= now)
        {
            // The next due time counts from now, so a late timer fires once per serve instead of
            // catching up. A 16 ms timer missed for 50 ms fires once, then is next due 16 ms
            // later.
            timer.due = now + std::chrono::milliseconds (timer.interval);
            due.push_back (timer.handler);
        }
    }

    for (auto* handler : due)
    {
        // Checked again because an earlier onTimer may have unregistered this handler.
        if (holdsTimer (handler))
        {
            handler->onTimer();

            if (afterEachCall)
                afterEachCall ("the run loop's call of a timer");
        }
    }
}

// A set, so two entries on one descriptor count once. The test compares these sets before and
// after a close.
std::set<int> RecordingRunLoop::descriptorsHeld() const
{
    std::set<int> fds;

    for (const auto& entry : handlers)
        fds.insert (entry.fd);

    return fds;
}

std::string RecordingRunLoop::describeWhatIsHeld() const
{
    std::ostringstream text;

    for (const auto& entry : handlers)
        text << "event handler " << entry.handler << " on descriptor " << entry.fd << "; ";

    for (const auto& timer : timers)
        text << "timer " << timer.handler << " every " << timer.interval << " ms; ";

    return text.str();
}

//==============================================================================
HostWindow::HostWindow (Display* displayToUse, int width, int height, int left, int top)
    : display (displayToUse), screenX (left), screenY (top)
{
    const int screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), screenX, screenY,
                                  (unsigned int) width, (unsigned int) height, 0,
                                  BlackPixel (display, screen), BlackPixel (display, screen));
    XMapWindow (display, window);
    // XSync waits until the server has handled the create and map requests before the id is handed
    // out.
    XSync (display, False);
}

void HostWindow::destroy()
{
    // A window id of 0 marks a destroyed window, and destroy() and resize() then do nothing.
    if (window == 0)
        return;

    XDestroyWindow (display, window);
    XSync (display, False);
    window = 0;
}

void HostWindow::resize (int width, int height)
{
    if (window == 0)
        return;

    // Clamped to at least 1, because X rejects a zero width or height.
    XResizeWindow (display, window, (unsigned int) std::max (1, width), (unsigned int) std::max (1, height));
    XSync (display, False);
}

bool HostWindow::showsAChildWindow() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;

    if (window != 0 && XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && ! shown; ++i)
        {
            XWindowAttributes attributes {};
            // Only a child in the IsViewable state counts. An unmapped child, or one under an
            // unmapped parent, does not.
            shown = XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
        }

        XFree (children);
    }

    return shown;
}

std::vector<unsigned long> HostWindow::picture() const
{
    XWindowAttributes attributes {};
    std::vector<unsigned long> pixels;

    // An empty picture means the window could not be read, and shareOfPixelsChanged then counts
    // every pixel as changed.
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
        return pixels;

    // A window's image on the screen holds what its mapped children draw in it.
    XImage* const image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width,
                                     (unsigned int) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    // Stored row by row, so pixel (x, y) is at index y * width + x.
    pixels.reserve ((size_t) attributes.width * (size_t) attributes.height);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.push_back (XGetPixel (image, x, y));

    XDestroyImage (image);
    return pixels;
}

//==============================================================================
tresult PLUGIN_API Frame::queryInterface (const Steinberg::TUID requested, void** obj)
{
    // Only IRunLoop queries go to the run loop, so a view asking its frame for a run loop gets the
    // recording one.
    if (Steinberg::FUnknownPrivate::iidEqual (requested, Steinberg::Linux::IRunLoop::iid))
        return runLoop.queryInterface (requested, obj);

    return HostObject::queryInterface (requested, obj);
}

tresult PLUGIN_API Frame::resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    // The callback runs before the arguments are checked, so it sees invalid calls too.
    if (onResizeView)
        onResizeView();

    if (view == nullptr || newSize == nullptr)
        return Steinberg::kInvalidArgument;

    // The window takes the new size first, then the view is told it, and the view's answer is
    // returned.
    window.resize (newSize->getWidth(), newSize->getHeight());
    return view->onSize (newSize);
}

tresult PLUGIN_API HostApplication::getName (Steinberg::Vst::String128 name)
{
    const char* text = "Vesperon test host";
    size_t i = 0;

    // Each ASCII character is widened to TChar; the name is far shorter than 128, so the
    // terminator fits.
    for (; text[i] != 0; ++i)
        name[i] = (Steinberg::Vst::TChar) text[i];

    name[i] = 0;
    return Steinberg::kResultTrue;
}

tresult PLUGIN_API HostApplication::createInstance (Steinberg::TUID, Steinberg::TUID, void** obj)
{
    *obj = nullptr;
    return Steinberg::kNotImplemented;
}

//==============================================================================
PluginModule::PluginModule (const std::string& libraryPath)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
    // symbols out of the global scope.
    library = ::dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        // error() stays empty only when every step succeeded, which SetUp asserts.
        loadError = ::dlerror();
        return;
    }

    using ModuleEntry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    const auto entry = reinterpret_cast<ModuleEntry> (::dlsym (library, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactory> (::dlsym (library, "GetPluginFactory"));

    // ModuleEntry gets the library handle. When it returns false, no factory is taken, but the
    // library stays open until unload().
    if (entry == nullptr || getFactory == nullptr || ! entry (library))
        loadError = "the module has no entry point or refused to start";
    else if ((pluginFactory = getFactory()) == nullptr)
        loadError = "the module gave no factory";
}

void PluginModule::unload()
{
    // The factory is released before ModuleExit and dlclose, since its code lives in the library.
    // Nulling it first makes a second unload do nothing.
    if (pluginFactory != nullptr)
        std::exchange (pluginFactory, nullptr)->release();

    if (library != nullptr)
    {
        using ModuleExit = bool (*)();

        if (const auto exit = reinterpret_cast<ModuleExit> (::dlsym (library, "ModuleExit")))
            exit();

        ::dlclose (std::exchange (library, nullptr));
    }
}

//==============================================================================
PluginInstance::PluginInstance (Steinberg::IPluginFactory& factory, HostApplication& host)
{
    using namespace Steinberg;

    // Stops at the first class of the audio effect category that yields an IComponent.
    for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;
        void* obj = nullptr;

        if (factory.getClassInfo (i, &info) == kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0
            && factory.createInstance (info.cid, Vst::IComponent::iid, &obj) == kResultOk)
            component = owned (static_cast<Vst::IComponent*> (obj));
    }

    TUID controllerClass {};

    // Short-circuits: a component that fails to initialise is never asked for its controller's
    // class id.
    if (component == nullptr || component->initialize (&host) != kResultOk
        || component->getControllerClassId (controllerClass) != kResultOk)
    {
        makeError = "no audio module class could be made and initialised";
        return;
    }

    void* obj = nullptr;

    // owned() adopts the reference that createInstance returned, then the controller is
    // initialised with the same host.
    if (factory.createInstance (controllerClass, Vst::IEditController::iid, &obj) != kResultOk
        || (editController = owned (static_cast<Vst::IEditController*> (obj)))->initialize (&host) != kResultOk)
    {
        makeError = "the component's controller could not be made and initialised";
        return;
    }

    // FUnknownPtr queries for IConnectionPoint and is null when the object lacks it. Both are
    // needed, and each side connects to the other.
    componentPoint = FUnknownPtr<Vst::IConnectionPoint> (component);
    controllerPoint = FUnknownPtr<Vst::IConnectionPoint> (editController);

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }
}

void PluginInstance::release()
{
    // Disconnection comes before termination, reversing the construction order.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    componentPoint = nullptr;
    controllerPoint = nullptr;

    if (editController != nullptr)
        editController->terminate();

    if (component != nullptr)
        component->terminate();

    // Dropping these references frees an object only if nothing else holds one. A view holding its
    // controller keeps that controller alive.
    editController = nullptr;
    component = nullptr;
}

} // namespace vesperon::sdkhost
