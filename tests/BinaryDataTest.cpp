/*
 * Checks the generated embedded-resource table against the files in the source tree's resources
 * folder. The name and filename lists must match the table's order, and each blob must equal its
 * file byte for byte with a zero byte after it. getNamedResource must pick a resource by the
 * name's hash alone, without comparing the string, while getNamedResourceOriginalFilename must
 * compare the whole identifier. The resources array is the one expectation every test walks, so
 * adding a resource means adding a row in the generated order.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
// One expected entry: the identifier the lookups take, the file name on disk, and the generated
// pointer and byte count.
struct Resource
{
    const char* identifier;
    const char* fileName;
    const char* data;
    int size;
};

// The table in its fixed order.
const Resource resources[] = {
    { "SemiClip_png", "SemiClip.png", BinaryData::SemiClip_png, BinaryData::SemiClip_pngSize },
    { "SemiCircle_png", "SemiCircle.png", BinaryData::SemiCircle_png, BinaryData::SemiCircle_pngSize },
    { "Active_Off_png", "Active_Off.png", BinaryData::Active_Off_png, BinaryData::Active_Off_pngSize },
    { "Active_On_png", "Active_On.png", BinaryData::Active_On_png, BinaryData::Active_On_pngSize },
    { "Backround_png", "Backround.png", BinaryData::Backround_png, BinaryData::Backround_pngSize },
    { "BowlbyOneSCRegular_ttf", "BowlbyOneSC-Regular.ttf", BinaryData::BowlbyOneSCRegular_ttf,
      BinaryData::BowlbyOneSCRegular_ttfSize },
    { "HorizontalSlider_png", "HorizontalSlider.png", BinaryData::HorizontalSlider_png,
      BinaryData::HorizontalSlider_pngSize },
    { "VerticalSlider_png", "VerticalSlider.png", BinaryData::VerticalSlider_png, BinaryData::VerticalSlider_pngSize },
};
} // namespace

TEST (BinaryData, listsHoldTheIdentifiersAndFileNamesInTableOrder)
{
    // Asserting the count first stops the loop below from indexing past either generated list when
    // a resource is added or removed.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (resources));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources[i].identifier) << i;
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources[i].fileName) << i;
    }
}

TEST (BinaryData, eachResourceIsItsFilesBytesFollowedByAZeroByte)
{
    // VELMORIN_SOURCE_DIR must be defined for the test build; the files are read from the
    // resources folder under it.
    const juce::File directory (juce::String (VELMORIN_SOURCE_DIR) + "/resources");

    for (const auto& r : resources)
    {
        SCOPED_TRACE (r.fileName);
        juce::MemoryBlock file;
        ASSERT_TRUE (directory.getChildFile (r.fileName).loadFileAsData (file));

        // The size must match before memcmp, so that neither buffer is read past its end.
        ASSERT_EQ ((size_t) r.size, file.getSize());
        EXPECT_EQ (std::memcmp (r.data, file.getData(), file.getSize()), 0);
        // Reads one byte beyond the counted data: the generated blob is expected to end in a zero
        // terminator that size does not count.
        EXPECT_EQ (r.data[r.size], 0);
    }
}

TEST (BinaryData, getNamedResourceChoosesByTheNamesHashAlone)
{
    struct Case
    {
        const char* name;
        // Every not-found case expects a null pointer together with a size of 0.
        const char* data; // null: not found
        int size;
    };
    const Case cases[] = {
        { "SemiClip_png", BinaryData::SemiClip_png, BinaryData::SemiClip_pngSize },
        { "TFmiClip_png", BinaryData::SemiClip_png, BinaryData::SemiClip_pngSize }, // same hash
        { "Backround_png", BinaryData::Backround_png, BinaryData::Backround_pngSize },
        { "BowlbyOneSCRegular_ttf", BinaryData::BowlbyOneSCRegular_ttf, BinaryData::BowlbyOneSCRegular_ttfSize },
        { "VerticalSlider_png", BinaryData::VerticalSlider_png, BinaryData::VerticalSlider_pngSize },
        { "Background_png", nullptr, 0 },
        { "SemiClip.png", nullptr, 0 },
        { "semiclip_png", nullptr, 0 },
        { "", nullptr, 0 },
        { nullptr, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name != nullptr ? c.name : "(null)");
        // Starting at -1 means a lookup that never writes size fails the expected 0 for the
        // not-found cases.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), c.data);
        EXPECT_EQ (size, c.size);
    }

    // Every identifier finds its own resource.
    for (const auto& r : resources)
    {
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (r.identifier, size), r.data) << r.identifier;
        EXPECT_EQ (size, r.size) << r.identifier;
    }
}

TEST (BinaryData, originalFilenameLookupComparesTheWholeIdentifier)
{
    for (const auto& r : resources)
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.identifier), r.fileName);

    // The same collision name that getNamedResource accepts is rejected here, as are a near miss,
    // the file name and the empty string.
    for (auto name : { "TFmiClip_png", "Background_png", "SemiClip.png", "" })
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr) << name;
}
