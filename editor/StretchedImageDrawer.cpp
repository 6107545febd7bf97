#include "StretchedImageDrawer.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Where the software renderer puts a point: JUCE keeps that transform in a
    protected member, which a derived class may name. */
struct RendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return (renderer.*(&RendererTransform::stack))->transform.getTransform();
    }
};
} // namespace

void StretchedImageDrawer::draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area)
{
    if (area.getWidth() == 0.0f || area.getHeight() == 0.0f || ! picture.isValid())
        return; // nothing, as JUCE draws a picture scaled to nothing

    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    const auto device = renderer != nullptr ? RendererTransform::of (*renderer) : juce::AffineTransform();
    if (renderer == nullptr || device.mat01 != 0.0f || device.mat10 != 0.0f || picture.getFormat() != juce::Image::ARGB)
    {
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit, false);
        return;
    }

    const auto left = makeTaps (columns, device.mat00 * area.getX() + device.mat02,
                                device.mat00 * area.getRight() + device.mat02, picture.getWidth());
    const auto top = makeTaps (rows, device.mat11 * area.getY() + device.mat12,
                               device.mat11 * area.getBottom() + device.mat12, picture.getHeight());
    const auto width = (int) columns.size(), height = (int) rows.size();
    if (width == 0 || height == 0)
        return;

    // One spare column and row, kept clear: rounding may widen the clip below
    // by a pixel, and that pixel must show nothing.
    if (scratch.getWidth() <= width || scratch.getHeight() <= height)
        scratch = juce::Image (juce::Image::ARGB, juce::jmax (width + 1, scratch.getWidth()),
                               juce::jmax (height + 1, scratch.getHeight()), true, juce::SoftwareImageType());

    {
        // Premultiplied ARGB, so every channel is mixed alike: first the two
        // source rows, then the two source pixels of that mix. Each step is a
        // plain loop over a row, which the compiler turns into vector code.
        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData target (scratch, juce::Image::BitmapData::writeOnly);
        const auto rowSize = (size_t) source.width * 4, lineSize = (size_t) width * 4;
        buffer.resize (rowSize + 4 * lineSize);
        auto* mixed = buffer.data();
        auto* nearPixels = mixed + rowSize;
        auto* farPixels = nearPixels + lineSize;
        auto* nearWeights = farPixels + lineSize;
        auto* farWeights = nearWeights + lineSize;

        const auto* column = columns.data();
        for (size_t x = 0; x < (size_t) width; ++x)
        {
            std::fill_n (nearWeights + 4 * x, 4, column[x].firstWeight);
            std::fill_n (farWeights + 4 * x, 4, column[x].secondWeight);
        }

        for (int y = 0; y < height; ++y)
        {
            const auto& row = rows[(size_t) y];
            const auto* upper = source.getLinePointer (row.first);
            const auto* lower = source.getLinePointer (row.second);
            for (size_t i = 0; i < rowSize; ++i)
                mixed[i] = (float) upper[i] * row.firstWeight + (float) lower[i] * row.secondWeight;

            for (size_t x = 0; x < (size_t) width; ++x)
            {
                std::copy_n (mixed + 4 * column[x].first, 4, nearPixels + 4 * x);
                std::copy_n (mixed + 4 * column[x].second, 4, farPixels + 4 * x);
            }

            auto* out = target.getLinePointer (y);
            for (size_t i = 0; i < lineSize; ++i)
                out[i] = (juce::uint8) (int) (nearPixels[i] * nearWeights[i] + farPixels[i] * farWeights[i] + 0.5f);
            std::fill_n (out + lineSize, 4, juce::uint8 (0));
        }
        std::fill_n (target.getLinePointer (height), lineSize + 4, juce::uint8 (0));
    }

    // Drawn in the screen's pixels, at a whole pixel: JUCE only copies it. Low
    // quality makes JUCE round the position rather than resample for the
    // rounding error of undoing the transform.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (device.inverted());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.reduceClipRegion (left, top, width, height);
    g.drawImageAt (scratch, left, top);
}

int StretchedImageDrawer::makeTaps (std::vector<Tap>& taps, float from, float to, int sourceSize)
{
    const auto low = juce::jmin (from, to), high = juce::jmax (from, to);
    const auto first = (int) std::floor (low);
    taps.resize (low < high ? (size_t) ((int) std::ceil (high) - first) : 0);
    const auto sourcePerPixel = (float) sourceSize / (to - from);

    for (size_t i = 0; i < taps.size(); ++i)
    {
        // Sampled at the pixel's centre, in 1/256ths of a source pixel, with
        // the source's pixel centres on whole positions and its edge pixels
        // repeated beyond them, as JUCE's bilinear filter samples; weighted
        // by how much of the pixel the picture covers, as JUCE's clip to the
        // picture's outline softens it.
        const auto pixel = (float) first + (float) i;
        const auto centre = juce::jlimit (-1.0f, (float) sourceSize + 1.0f, (pixel + 0.5f - from) * sourcePerPixel);
        const auto position = (int) (centre * 256.0f) - 128;
        const auto cell = (int) std::floor ((float) position / 256.0f);
        const auto fraction = (float) (position - cell * 256) / 256.0f;
        const auto coverage = juce::jmin (high, pixel + 1.0f) - juce::jmax (low, pixel);
        taps[i] = { juce::jlimit (0, sourceSize - 1, cell), juce::jlimit (0, sourceSize - 1, cell + 1),
                    (1.0f - fraction) * coverage, fraction * coverage };
    }
    return first;
}
