#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The byte forms in which a host hands back a saved state: this system's
    binary XML block and the two older binary forms it still reads.

    Everything here treats its input as untrusted: a null pointer, a negative
    size or a truncated block gives "nothing readable" and is never read past
    its end.
*/
namespace StateBlock
{
inline constexpr const char* tag = "VLMR_3";
inline constexpr const char* heightAttribute = "uiHeight";

inline constexpr int legacyBlockSize = 200;
inline constexpr int legacyBundleSize = 3204; // a 4-byte header, then the legacy block
inline constexpr int legacyBundleOffset = 4;

/** Whether the block begins with the magic of JUCE's binary XML form. Such a
    block is read as XML or not at all, whatever its size: the magic read as
    the first float of a legacy block would be about 6e-19, never a value an
    older version wrote.
*/
bool hasXmlMagic (const void* data, int sizeInBytes);

/** The element of a block in JUCE's binary XML form, or nothing when the block
    does not hold readable XML: too short, wrong magic, a length field of 0 or
    less, text that is not UTF-8, or text that is not one whole document. A
    length field larger than the data cuts the text at the end of the data, and
    the text ends at its first zero byte.

    Whole means that the root element closes, only white space and comments
    follow it, and JUCE's parser reports no error at all, not even one it
    carries on from. JUCE's parser alone hands back an element cut short at the
    end of its text (an unclosed start tag, a value without its closing quote)
    as if it were complete, so a truncated block would be half applied.

    Text that could never be one of our states and that JUCE's parser is not
    safe with is refused before parsing: a document type declaration (its
    entities recurse without end), a processing instruction after the
    declaration (an endless loop), an incomplete or unknown reference (a read
    past the end), more markup than a state holds (a stack overflow when
    deeply nested) and more text than a state holds (time that grows with the
    square of the length).
*/
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

/** The little-endian 32-bit float at `offset` of a legacy block. */
float readLegacyFloat (const char* block, int offset);

/** The number at the start of `text` as juce::String::getDoubleValue reads
    it, with an exponent of more digits than JUCE's conversion can count (it
    overflows a signed int) read as the infinity or zero that it means. */
double readDouble (const juce::String& text);

/** The leading decimal integer of `text` as juce::String::getIntValue reads it
    (leading spaces, an optional minus, digits; 0 if none), wrapping on
    overflow where JUCE's own conversion would overflow a signed int. */
int readInt (const juce::String& text);
} // namespace StateBlock
