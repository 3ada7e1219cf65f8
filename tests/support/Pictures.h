#pragma once

// Pictures of the editor for people to look at, and golden pictures to compare with:
// PNG files written and read with the framework's own codec.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace vesperon::test
{

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

// Largest difference of the red, green and blue channels.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

// How far a picture is from another of the same size.
struct PictureDifference
{
    bool sameSize = false;
    double meanChannelDifference = 0.0;   // 0..255, over every channel of every pixel
    double farPixelFraction = 0.0;        // pixels whose colourDistance exceeds the bound
};

inline PictureDifference comparePictures (const juce::Image& a, const juce::Image& b, int farBound = 24)
{
    PictureDifference d;
    d.sameSize = a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();

    if (! d.sameSize || a.getWidth() == 0 || a.getHeight() == 0)
        return d;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    long far = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            sum += std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen())
                 + std::abs (ca.getBlue() - cb.getBlue());
            far += colourDistance (ca, cb) > farBound ? 1 : 0;
        }

    const auto pixels = static_cast<double> (a.getWidth()) * a.getHeight();
    d.meanChannelDifference = sum / (3.0 * pixels);
    d.farPixelFraction = static_cast<double> (far) / pixels;
    return d;
}

// Where two pictures of the same size differ, pixel for pixel.
struct PixelDifference
{
    int largest = 0;   // the largest colourDistance of any pixel
    long beyond = 0;   // pixels whose colourDistance exceeds the bound
};

inline PixelDifference pixelDifference (const juce::Image& a, const juce::Image& b, int bound)
{
    PixelDifference d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
        {
            const auto distance = colourDistance (pa.getPixelColour (x, y), pb.getPixelColour (x, y));
            d.largest = std::max (d.largest, distance);
            d.beyond += distance > bound ? 1 : 0;
        }

    return d;
}

// The colour most pixels of an area have: the background of a menu or a box.
inline juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return most != counts.end() ? juce::Colour (most->first) : juce::Colour();
}

// The runs of rows (alongRows) or of columns of an area that hold anything but the
// background colour: the entries of a menu and its separators, the rows of a box, the
// buttons in a row. Coordinates are the image's.
inline std::vector<juce::Range<int>> contentRuns (const juce::Image& image, juce::Rectangle<int> area, bool alongRows,
                                                  juce::Colour background, int tolerance = 12)
{
    std::vector<juce::Range<int>> runs;
    area = area.getIntersection (image.getBounds());
    const auto [first, last] = alongRows ? std::pair { area.getY(), area.getBottom() } : std::pair { area.getX(), area.getRight() };
    const auto [across0, across1] = alongRows ? std::pair { area.getX(), area.getRight() } : std::pair { area.getY(), area.getBottom() };
    int start = -1;

    for (int i = first; i <= last; ++i)
    {
        bool content = false;

        for (int j = across0; i < last && j < across1 && ! content; ++j)
            content = colourDistance (alongRows ? image.getPixelAt (j, i) : image.getPixelAt (i, j), background) > tolerance;

        if (content && start < 0)
            start = i;

        if (! content && start >= 0)
        {
            runs.emplace_back (start, i);
            start = -1;
        }
    }

    return runs;
}

// VESPERON_REGENERATE_GOLDEN=1 asks golden tests to write their references afresh.
inline bool regeneratingGolden()
{
    const char* flag = std::getenv ("VESPERON_REGENERATE_GOLDEN");
    return flag != nullptr && juce::String (flag) == "1";
}

} // namespace vesperon::test
