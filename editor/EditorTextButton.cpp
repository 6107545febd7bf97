#include "EditorTextButton.h"

#include <BinaryData.h>

EditorTextButton::EditorTextButton()
    : embeddedFont (juce::Typeface::createSystemTypefaceFor (BinaryData::BowlbyOneSCRegular_ttf,
                                                            (size_t) BinaryData::BowlbyOneSCRegular_ttfSize))
{
}

EditorTextButton::~EditorTextButton() = default;
