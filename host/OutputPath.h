#pragma once

#include <juce_core/juce_core.h>

/** Where an output that the user named is written: the file at the end of
    its symbolic links, as sox and cp follow them (a dangling link names a
    file to make), in a folder that exists. The link itself stays a link.

    The finished output is renamed onto that file, so it is refused when it
    is the input under another name (a hard link, a "..", a symbolic link),
    a folder, or anything but a regular file (a device, a FIFO, the pipe or
    terminal behind /dev/stdout): none of these is replaced. /dev/stdout
    redirected to a file leads to that file.
*/
namespace OutputPath
{
/** The file to replace, or a failure "cannot write OUTPUT: reason". An
    input that does not exist (a default juce::File) is none. */
juce::Result resolve (const juce::File& input, const juce::File& output, juce::File& target);
} // namespace OutputPath
