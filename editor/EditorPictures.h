#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

/** The editor's compiled-in pictures, decoded once per process.

    They are decoded when the first editor is built, never before, so a plug-in
    instance that never opens its editor pays nothing. From then on every
    editor shares them through JUCE's image cache, and a reference is kept for
    the life of the process, so a later editor never decodes them again,
    however long after the last one it opens.
*/
namespace EditorPictures
{
struct Data
{
    const void* data;
    int size;
};

/** Decodes whichever of these pictures are not decoded yet, several at once,
    and keeps them. */
void prepare (std::initializer_list<Data> pictures);

/** Prepares every picture the editor draws: the panel's, the meter's and the sliders'. */
void prepareAll();

/** One picture, decoded now if it was not prepared; kept like the others. */
juce::Image get (const void* data, int size);
} // namespace EditorPictures
