/*
 * Installs one handler for each listed signal that deletes the file whose path sits in a static
 * buffer and then exits with 128 + the signal number. The constructor copies the path and sets the
 * flag before any handler is installed. The destructor deletes the file, clears the flag and puts
 * each saved disposition back.
 */
#include "RemoveFileOnSignal.h"

#include <climits>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace
{
const int handledSignals[] = { SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                               SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF };
constexpr auto numHandledSignals = (int) std::size (handledSignals);

// What the handler may touch: a fixed buffer and a flag, written only while
// no handler can read them half done.
char pathToRemove[PATH_MAX];
volatile std::sig_atomic_t armed = 0;

extern "C" void removeAndExit (int signalNumber)
{
    // A path of PATH_MAX bytes or more never sets the flag, so the handler then only exits.
    if (armed != 0)
        ::unlink (pathToRemove);

    ::_exit (128 + signalNumber);
}
} // namespace

RemoveFileOnSignal::RemoveFileOnSignal (const juce::File& file)
{
    // previous keeps one saved disposition per entry of handledSignals, so the two counts must
    // match.
    static_assert (numHandledSignals == numSignals);
    jassert (armed == 0);
    const auto name = file.getFullPathName();
    const auto* path = name.toRawUTF8();

    // Longer paths cannot be opened either.
    if (std::strlen (path) < sizeof (pathToRemove))
    {
        std::strcpy (pathToRemove, path);
        armed = 1;
    }

    struct sigaction action = {};
    action.sa_handler = removeAndExit;
    sigemptyset (&action.sa_mask);

    // Every handled signal is blocked while the handler runs, so a second signal cannot cut into
    // the unlink and exit.
    for (auto signalNumber : handledSignals)
        sigaddset (&action.sa_mask, signalNumber);

    for (int i = 0; i < numHandledSignals; ++i)
    {
        sigaction (handledSignals[i], nullptr, &previous[i]);

        if (previous[i].sa_handler != SIG_IGN)
            sigaction (handledSignals[i], &action, nullptr);
    }
}

RemoveFileOnSignal::~RemoveFileOnSignal()
{
    if (armed != 0)
        ::unlink (pathToRemove);

    armed = 0;

    for (int i = 0; i < numHandledSignals; ++i)
        sigaction (handledSignals[i], &previous[i], nullptr);
}
