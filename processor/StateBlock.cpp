#include "StateBlock.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
// "VC2!" read as a little-endian number: the start of every block that
// juce::AudioProcessor::copyXmlToBinary writes.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryXmlHeaderSize = 8;

// A state holds two pieces of markup: its declaration and its element. JUCE's
// parser recurses once per level of nesting, so a block of deeply nested
// elements would exhaust the loading thread's stack; nesting can never be
// deeper than the number of '<' in the text.
constexpr int maxMarkupInState = 8;

// A state is a few hundred bytes. JUCE's parser grows an attribute value by
// exactly what it appends each time, so its time goes with the square of a
// long value: a few megabytes of "&amp;" would hold up the load for minutes.
constexpr int maxStateTextSize = 1 << 16;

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

// JUCE's parser steps past the end of its text on a hexadecimal character
// reference that the text (or the name of an unknown entity, which it parses
// again as text) ends inside. Only complete references to the predefined
// entities and to Unicode characters are let through; a state needs none.
bool referencesAreComplete (const char* text, int size)
{
    for (int i = 0; i < size; ++i)
    {
        if (text[i] != '&')
            continue;

        const auto* reference = text + i + 1;
        const auto available = size - i - 1;
        const auto semicolon = static_cast<const char*> (std::memchr (reference, ';', (size_t) available));

        if (semicolon == nullptr)
            return false;

        const auto name = juce::String::fromUTF8 (reference, (int) (semicolon - reference));

        if (name.equalsIgnoreCase ("amp") || name.equalsIgnoreCase ("quot") || name.equalsIgnoreCase ("apos")
            || name.equalsIgnoreCase ("lt") || name.equalsIgnoreCase ("gt"))
            continue;

        const auto isHex = name.startsWithIgnoreCase ("#x");
        const auto digits = name.substring (isHex ? 2 : 1);

        if (! name.startsWithChar ('#') || digits.isEmpty() || digits.length() > (isHex ? 6 : 7)
            || ! digits.containsOnly (isHex ? "0123456789abcdefABCDEF" : "0123456789"))
            return false;

        const auto code = isHex ? digits.getHexValue32() : digits.getIntValue();

        if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return true;
}

// A processing instruction inside an element followed by text sends JUCE's
// parser round an endless loop; only the declaration at the start may use "<?".
bool hasInstructionAfterDeclaration (const char* text, int size)
{
    auto start = 0;

    while (start < size && juce::CharacterFunctions::isWhitespace (text[start]))
        ++start;

    if (start + 1 < size && text[start] == '<' && text[start + 1] == '?')
        start += 2;

    for (auto i = start; i + 1 < size; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return true;

    return false;
}

/** Follows the markup of a document just far enough to tell whether its root
    element closes inside the text and nothing but white space, comments and
    processing instructions stand around it. Names, values and text are not
    checked here: JUCE's parser reads them afterwards. */
class DocumentShape
{
public:
    DocumentShape (const char* textToScan, int sizeToScan) : text (textToScan), size (sizeToScan) {}

    bool isWhole() { return skipMisc() && element (1) && skipMisc() && position == size; }

private:
    bool startsWith (const char* prefix) const
    {
        const auto length = (int) std::strlen (prefix);
        return position + length <= size && std::memcmp (text + position, prefix, (size_t) length) == 0;
    }

    bool skipPast (const char* terminator)
    {
        const auto length = (int) std::strlen (terminator);

        for (; position + length <= size; ++position)
        {
            if (std::memcmp (text + position, terminator, (size_t) length) == 0)
            {
                position += length;
                return true;
            }
        }

        return false;
    }

    void skipSpace()
    {
        while (position < size && juce::CharacterFunctions::isWhitespace (text[position]))
            ++position;
    }

    // White space, comments and processing instructions (the declaration among them).
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    static bool isNameChar (char c)
    {
        return (unsigned char) c >= 0x80 || juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-'
            || c == ':' || c == '.';
    }

    // The name at the current position, empty if there is none.
    std::string_view name()
    {
        const auto start = position;

        while (position < size && isNameChar (text[position]))
            ++position;

        return { text + start, (size_t) (position - start) };
    }

    bool expect (char c)
    {
        if (position >= size || text[position] != c)
            return false;

        ++position;
        return true;
    }

    bool element (int depth)
    {
        if (depth > maxMarkupInState || ! expect ('<'))
            return false;

        const auto tag = name();

        if (tag.empty())
            return false;

        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                position += 2;
                return true;
            }

            if (expect ('>'))
                return content (tag, depth);

            if (name().empty())
                return false;

            skipSpace();

            if (! expect ('='))
                return false;

            skipSpace();

            if (position >= size || (text[position] != '"' && text[position] != '\''))
                return false;

            const char quote[] = { text[position++], 0 };

            if (! skipPast (quote))
                return false;
        }
    }

    bool content (std::string_view tag, int depth)
    {
        while (position < size)
        {
            if (startsWith ("</"))
            {
                position += 2;

                if (name() != tag)
                    return false;

                skipSpace();
                return expect ('>');
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (text[position] == '<')
            {
                if (! element (depth + 1))
                    return false;
            }
            else
            {
                while (position < size && text[position] != '<')
                    ++position;
            }
        }

        return false;
    }

    const char* text;
    int size;
    int position = 0;
};

bool isSafeToParse (const char* text, int size)
{
    if (! referencesAreComplete (text, size) || hasInstructionAfterDeclaration (text, size))
        return false;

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

    if (textSize == 0 || textSize > maxStateTextSize || ! juce::CharPointer_UTF8::isValidString (text, textSize)
        || ! isSafeToParse (text, textSize) || ! DocumentShape (text, textSize).isWhole())
        return {};

    // The same text that juce::AudioProcessor::getXmlFromBinary parses, read
    // so that an error JUCE's parser carries on from still refuses the block.
    juce::XmlDocument document (juce::String::fromUTF8 (text, textSize));
    auto element = document.getDocumentElement();

    if (document.getLastParseError().isNotEmpty())
        return {};

    return element;
}

bool StateBlock::hasXmlMagic (const void* data, int sizeInBytes)
{
    return data != nullptr && sizeInBytes >= 4 && juce::ByteOrder::littleEndianInt (data) == binaryXmlMagic;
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

double StateBlock::readDouble (const juce::String& text)
{
    // The number's exponent, if it has one, starts at the first 'e': any
    // earlier letter would have ended the number. Any exponent of more than
    // six significant digits under- or overflows a double; shortened to six,
    // JUCE's conversion gives the same zero or infinity.
    constexpr size_t maxExponentDigits = 6;
    auto utf8 = std::string (text.toRawUTF8());
    const auto e = utf8.find_first_of ("eE");

    if (e != std::string::npos)
    {
        auto first = e + 1;

        if (first < utf8.size() && (utf8[first] == '+' || utf8[first] == '-'))
            ++first;

        while (first < utf8.size() && utf8[first] == '0')
            ++first;

        auto last = first;

        while (last < utf8.size() && juce::CharacterFunctions::isDigit (utf8[last]))
            ++last;

        if (last - first > maxExponentDigits)
            utf8.replace (first, last - first, maxExponentDigits, '9');
    }

    return juce::String::fromUTF8 (utf8.c_str()).getDoubleValue();
}
