#include "StateBlock.h"

#include <algorithm>
#include <cstring>

namespace
{
// "VC2!" read as a little-endian number: the start of every block that
// juce::AudioProcessor::copyXmlToBinary writes.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryXmlHeaderSize = 8;

// A state holds two pieces of markup (declaration and element). JUCE's parser
// recurses once per nesting level, so a host block of deeply nested elements
// could exhaust the loading thread's stack; nesting can never be deeper than
// the number of '<' in the text.
constexpr int maxMarkupInState = 64;

bool containsIgnoringCase (const char* text, int size, const char* word)
{
    const auto wordSize = (int) std::strlen (word);

    for (int start = 0; start + wordSize <= size; ++start)
    {
        int matched = 0;

        while (matched < wordSize
               && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[start + matched])
                      == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) word[matched]))
            ++matched;

        if (matched == wordSize)
            return true;
    }

    return false;
}

bool isSafeToParse (const char* text, int size)
{
    // Entities are only defined in a document type declaration, and JUCE
    // expands them recursively without limit ("&a;" defined as "&a;").
    if (containsIgnoringCase (text, size, "<!DOCTYPE"))
        return false;

    return std::count (text, text + size, '<') <= maxMarkupInState;
}
} // namespace

std::unique_ptr<juce::XmlElement> StateBlock::readXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= binaryXmlHeaderSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};

    const auto lengthField = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (lengthField <= 0)
        return {};

    const auto* text = bytes + binaryXmlHeaderSize;
    auto textSize = std::min (sizeInBytes - binaryXmlHeaderSize, lengthField);

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) textSize)))
        textSize = (int) (zero - text);

    if (textSize == 0
        || ! juce::CharPointer_UTF8::isValidString (text, textSize)
        || ! isSafeToParse (text, textSize))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

float StateBlock::readLegacyFloat (const char* block, int offset)
{
    const auto bits = juce::ByteOrder::littleEndianInt (block + offset);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

int StateBlock::readInt (const juce::String& text)
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const auto isNegative = *s == '-';

    if (isNegative)
        ++s;

    juce::uint32 magnitude = 0;

    for (auto c = s.getAndAdvance(); c >= '0' && c <= '9'; c = s.getAndAdvance())
        magnitude = magnitude * 10 + (juce::uint32) (c - '0');

    return (int) (isNegative ? 0u - magnitude : magnitude);
}
