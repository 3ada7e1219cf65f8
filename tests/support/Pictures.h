#pragma once

// Pictures of the editor for people to look at, and golden pictures to compare with:
// PNG files written and read with the framework's own codec.
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>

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

// VESPERON_REGENERATE_GOLDEN=1 asks golden tests to write their references afresh.
inline bool regeneratingGolden()
{
    const char* flag = std::getenv ("VESPERON_REGENERATE_GOLDEN");
    return flag != nullptr && juce::String (flag) == "1";
}

} // namespace vesperon::test
