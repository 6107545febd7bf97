#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

/** While it lives, SIGINT and SIGTERM delete one file and end the process with
    the status 128 + the signal, so that an interrupted run leaves no partial
    file behind. The file is deleted when the guard goes, too, so no signal
    can come between the two. One guard at a time.

    A signal that was ignored when the guard was made (a job that a shell
    started in the background ignores SIGINT) stays ignored.
*/
class RemoveFileOnSignal
{
public:
    explicit RemoveFileOnSignal (const juce::File& file);
    ~RemoveFileOnSignal();

private:
    struct sigaction previous[2];

    JUCE_DECLARE_NON_COPYABLE (RemoveFileOnSignal)
};
