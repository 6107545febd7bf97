#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

/** While it lives, every signal whose default action ends the process (a
    closed terminal, Ctrl-C, Ctrl-\, kill, a timer, a CPU or file size
    limit) deletes one file and ends the process with the status 128 + the
    signal, so that an interrupted run leaves no partial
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
    static constexpr int numSignals = 12;
    struct sigaction previous[numSignals];

    JUCE_DECLARE_NON_COPYABLE (RemoveFileOnSignal)
};
