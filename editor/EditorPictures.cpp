#include "EditorPictures.h"

#include <BinaryData.h>
#include <juce_events/juce_events.h>

#include <future>
#include <system_error>
#include <vector>

namespace
{
/** Holds a reference to every picture an editor has used, so JUCE's image
    cache never lets them go; released when JUCE shuts down. */
class KeptPictures : private juce::DeletedAtShutdown
{
public:
    ~KeptPictures() override { clearSingletonInstance(); }

    void keep (const juce::Image& image)
    {
        const juce::ScopedLock sl (lock);
        if (image.isValid() && ! pictures.contains (image))
            pictures.add (image);
    }

    JUCE_DECLARE_SINGLETON (KeptPictures, false)

private:
    juce::CriticalSection lock;
    juce::Array<juce::Image> pictures;
};

JUCE_IMPLEMENT_SINGLETON (KeptPictures)

bool isDecoded (const void* data)
{
    // The image cache keys a picture from memory by the address of its data.
    return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isValid();
}
} // namespace

namespace EditorPictures
{
juce::Image get (const void* data, int size)
{
    auto image = juce::ImageCache::getFromMemory (data, size);
    KeptPictures::getInstance()->keep (image);
    return image;
}

void prepare (std::initializer_list<Data> pictures)
{
    // Decoding the pictures is most of a first open's work, and each one is
    // independent: all but one decode on their own threads while this one
    // decodes the last. The image cache is safe to fill from any thread.
    std::vector<std::future<juce::Image>> others;
    const Data* last = nullptr;

    for (const auto& picture : pictures)
    {
        if (isDecoded (picture.data))
            continue;

        if (last != nullptr)
        {
            try
            {
                others.push_back (std::async (std::launch::async, [p = *last] { return get (p.data, p.size); }));
            }
            catch (const std::system_error&)
            {
                get (last->data, last->size); // no thread to be had: decode it here
            }
        }
        last = &picture;
    }

    if (last != nullptr)
        get (last->data, last->size);

    for (auto& other : others)
        other.wait();
}

void prepareAll()
{
    prepare ({ { BinaryData::Backround_png, BinaryData::Backround_pngSize },
               { BinaryData::SemiCircle_png, BinaryData::SemiCircle_pngSize },
               { BinaryData::SemiClip_png, BinaryData::SemiClip_pngSize },
               { BinaryData::Active_Off_png, BinaryData::Active_Off_pngSize },
               { BinaryData::Active_On_png, BinaryData::Active_On_pngSize },
               { BinaryData::VerticalSlider_png, BinaryData::VerticalSlider_pngSize },
               { BinaryData::HorizontalSlider_png, BinaryData::HorizontalSlider_pngSize } });
}
} // namespace EditorPictures
