// Values a host should never send, sent anyway, to the bundle in a plain VST 3 host
// (SdkHost.h) with the editor open and showing a render: every parameter in turn set
// to NaN, +inf, -inf, -1 and 2, through the controller and in the processor's
// parameter changes, as a broken automation lane does. The editor goes on painting
// (the whole program runs under AddressSanitizer with a bundle built with it), every
// value the controller reports back is finite and within 0..1, and the component's
// state holds no value that is not finite.
#include "SdkProcessing.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// After the test framework: Xlib defines macros (None, Bool) that it also uses as names.
#include "SdkTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vesperon::sdkhost
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Serves the run loop for about the given time: long enough for the editor's frames
// (30 a second) to tick and paint. Only a pace, never a measure.
void serveFor (RecordingRunLoop& runLoop, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < end)
        runLoop.serve (5);
}

struct HostParameter
{
    Steinberg::Vst::ParamID id = 0;
    std::string title;
};

std::vector<HostParameter> hostParameters (Steinberg::Vst::IEditController& controller)
{
    std::vector<HostParameter> parameters;

    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};

        if (controller.getParameterInfo (i, info) != Steinberg::kResultOk)
            continue;

        std::string title;

        for (const auto* c = info.title; *c != 0; ++c)
            title += (char) *c;

        parameters.push_back ({ info.id, title });
    }

    return parameters;
}

Steinberg::Vst::ParamID idOf (const std::vector<HostParameter>& parameters, const std::string& title)
{
    for (const auto& p : parameters)
        if (p.title == title)
            return p.id;

    ADD_FAILURE() << "no parameter \"" << title << "\"";
    return 0;
}

// Every value="..." in the session XML that does not read as a finite number.
std::vector<std::string> valuesNotFinite (const std::string& xml)
{
    std::vector<std::string> found;
    const std::regex attribute (R"re(<PARAM id="([^"]*)" value="([^"]*)")re");

    for (auto it = std::sregex_iterator (xml.begin(), xml.end(), attribute); it != std::sregex_iterator(); ++it)
    {
        const auto text = (*it)[2].str();
        char* end = nullptr;
        const double v = std::strtod (text.c_str(), &end);

        if (end == text.c_str() || *end != 0 || ! std::isfinite (v))
            found.push_back ((*it)[1].str() + "=" + text);
    }

    return found;
}

// The share of pixels in a rectangle of two pictures of one window that differ.
double shareChangedIn (const std::vector<unsigned long>& before, const std::vector<unsigned long>& after, int width,
                       int x0, int y0, int x1, int y1)
{
    if (before.size() != after.size() || before.empty() || width <= 0)
        return 0.0;

    const int height = (int) (before.size() / (size_t) width);
    size_t changed = 0, all = 0;

    for (int y = std::max (y0, 0); y < std::min (y1, height); ++y)
    {
        for (int x = std::max (x0, 0); x < std::min (x1, width); ++x)
        {
            const auto i = (size_t) y * (size_t) width + (size_t) x;
            ++all;
            changed += before[i] != after[i] ? 1u : 0u;
        }
    }

    return all > 0 ? (double) changed / (double) all : 0.0;
}

} // namespace

class SdkHostValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.made());
        ASSERT_NE (display, nullptr) << "no X display";
        ASSERT_EQ (module.error(), "");
    }

    const ScratchHome home;
    const DisplayConnection connection = connectToDisplay();
    Display* const display = connection.get();
    RecordingRunLoop runLoop;
    HostApplication host;
    PluginModule module { VESPERON_PLUGIN_BINARY };
};

TEST_F (SdkHostValues, ValuesNotFiniteOrOutOfRangeReachNeitherTheEditorNorTheState)
{
    using namespace Steinberg;

    PluginInstance instance (*module.factory(), host);
    ASSERT_EQ (instance.error(), "");
    auto& controller = *instance.controller();
    Processing processing (instance, sampleRate, blockSize);
    ASSERT_EQ (processing.error(), "");

    // The editor, embedded as a Linux host embeds it.
    IPtr<IPlugView> view = owned (controller.createView (Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    HostWindow window (display, size.getWidth(), size.getHeight());
    Frame frame (runLoop, window);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID), kResultTrue);

    ASSERT_TRUE (serveUntil (runLoop, [&] { return window.showsAChildWindow(); })) << "the editor never showed";

    serveFor (runLoop, 300);

    // A phrase played through the track while the transport runs, then the transport
    // stopped: the take is rendered and the display shows the render. Its hint line
    // along the display's bottom left is drawn only then, where the capture's status
    // view leaves the glass bare.
    const double scale = size.getWidth() / 1000.0;
    const auto hint = [&] (int design) { return (int) std::lround (design * scale); };
    const auto statusView = window.picture();
    ASSERT_FALSE (statusView.empty()) << "the host's window could not be read";

    const std::vector<float> silence ((size_t) blockSize, 0.0f);
    ASSERT_TRUE (playPhraseThenStop (processing));

    bool processed = true;
    const bool rendered = serveUntil (runLoop, [&]
    {
        if (shareChangedIn (statusView, window.picture(), size.getWidth(), hint (30), hint (271), hint (400), hint (285)) >= 0.01)
            return true;

        processed = processed && processing.process (silence, false);
        return ! processed;
    });
    ASSERT_TRUE (processed);
    ASSERT_TRUE (rendered) << "the display never showed a render";

    const auto parameters = hostParameters (controller);
    ASSERT_EQ (parameters.size(), 38u) << "36 of the plug-in's own, \"Bypass\" and \"Program\"";
    const auto curve = idOf (parameters, "Curve");

    const struct
    {
        const char* name;
        double value;
    } sent[] { { "NaN", std::numeric_limits<double>::quiet_NaN() },
               { "+inf", std::numeric_limits<double>::infinity() },
               { "-inf", -std::numeric_limits<double>::infinity() },
               { "-1", -1.0 },
               { "2", 2.0 } };

    for (const auto& s : sent)
    {
        SCOPED_TRACE (std::string ("sent ") + s.name);

        // "Curve" on "Even" first, where the shape is a power of the display's curve.
        {
            controller.setParamNormalized (curve, 1.0 / 3.0);
            ParameterChanges changes;
            changes.add (curve, 1.0 / 3.0);
            ASSERT_TRUE (processing.process (silence, false, &changes));
            serveFor (runLoop, 60);
        }

        for (const auto& p : parameters)
        {
            SCOPED_TRACE ("to \"" + p.title + "\"");
            const double before = controller.getParamNormalized (p.id);

            // Once through the controller, as a host's generic editor or an automation
            // lane read on the message thread sets it, and once in the processor's
            // parameter changes, as automation played back reaches the audio side.
            controller.setParamNormalized (p.id, s.value);
            ParameterChanges changes;
            changes.add (p.id, s.value);
            ASSERT_TRUE (processing.process (silence, false, &changes));
            serveFor (runLoop, 50);

            const double after = controller.getParamNormalized (p.id);
            ASSERT_TRUE (std::isfinite (after)) << after;
            EXPECT_GE (after, 0.0);
            EXPECT_LE (after, 1.0);

            if (! std::isfinite (s.value))
                EXPECT_EQ (after, before) << "a value that is not finite leaves the parameter as it was";
            else
                EXPECT_EQ (after, s.value < 0.0 ? 0.0 : 1.0) << "a value outside 0..1 is clamped";
        }

        // The state the host saves now, and the controller given it back as a host
        // gives it on loading the project.
        const auto state = componentState (*instance.audioComponent());
        const auto xml = sessionXmlOf (state);
        ASSERT_NE (xml.find ("<PARAM id=\"shape\""), std::string::npos) << "the state holds no parameters";

        for (const auto& v : valuesNotFinite (xml))
            ADD_FAILURE() << "the saved state holds " << v;

        // (The framework's controller takes the values and answers with its base's
        // "not implemented".)
        MemoryStream stream (state);
        controller.setComponentState (&stream);

        for (const auto& p : parameters)
        {
            const double v = controller.getParamNormalized (p.id);
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0 && v <= 1.0) << "\"" << p.title << "\" reads " << v << " from the state";
        }
    }

    // Still painting: the window shows the editor and the display a render.
    serveFor (runLoop, 200);
    EXPECT_TRUE (window.showsAChildWindow());
    EXPECT_GE (shareChangedIn (statusView, window.picture(), size.getWidth(), hint (30), hint (271), hint (400), hint (285)), 0.01);

    EXPECT_EQ (view->removed(), kResultOk);
    EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
    view = nullptr;
}

} // namespace vesperon::sdkhost
