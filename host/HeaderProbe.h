#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

/** Whether libsndfile gets through a file's header at all.

    libsndfile 1.2 can spin for ever inside sf_open on a few bytes of damaged
    WAV metadata (a LIST/INFO sub-chunk declaring close to 4 GB), without a
    single further read or seek that our callbacks could refuse. So before the
    file is opened for real, a child process opens it once through the same
    callbacks and is stopped if it has not finished in `timeLimitMs`; a valid
    header takes well under a millisecond. The child shares nothing that it
    could change: it reads with pread or from memory and ends with _exit.
*/
namespace HeaderProbe
{
constexpr int timeLimitMs = 2000;

/** ok when sf_open_virtual returned in the child, successful or not;
    otherwise one line saying what became of the reader. */
juce::Result check (SF_VIRTUAL_IO& io, void* userData);
} // namespace HeaderProbe
