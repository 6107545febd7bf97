#include "SignalGuard.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const int guardedSignals[] = { SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                               SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF };

// What the handler may touch, from whichever thread the signal lands on: a
// fixed buffer, written only while it is not armed, and two lock-free atomics.
char pathToRemove[PATH_MAX];
std::atomic<bool> fileArmed { false };
std::atomic<pid_t> childToStop { 0 };
static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

extern "C" void exitOnSignal (int signalNumber)
{
    if (const auto child = childToStop.load(); child > 0)
    {
        ::kill (child, SIGKILL);

        while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }

    if (fileArmed.load())
        ::unlink (pathToRemove);

    ::_exit (128 + signalNumber);
}
} // namespace

SignalGuard::SignalGuard()
{
    static_assert (std::size (guardedSignals) == numSignals);

    struct sigaction action = {};
    action.sa_handler = exitOnSignal;
    sigemptyset (&action.sa_mask);

    for (auto signalNumber : guardedSignals)
        sigaddset (&action.sa_mask, signalNumber);

    for (int i = 0; i < numSignals; ++i)
    {
        sigaction (guardedSignals[i], nullptr, &previous[i]);
        assert (previous[i].sa_handler != exitOnSignal); // one guard at a time

        if (previous[i].sa_handler != SIG_IGN)
            sigaction (guardedSignals[i], &action, nullptr);
    }
}

SignalGuard::~SignalGuard()
{
    for (int i = 0; i < numSignals; ++i)
        sigaction (guardedSignals[i], &previous[i], nullptr);
}

SignalGuard::FileToRemove::FileToRemove (const char* path) noexcept
{
    assert (! fileArmed.load());

    // A longer path cannot be made either.
    if (std::strlen (path) < sizeof (pathToRemove))
    {
        std::strcpy (pathToRemove, path);
        fileArmed.store (true);
    }
}

SignalGuard::FileToRemove::~FileToRemove() { fileArmed.store (false); }

SignalGuard::ChildToStop::ChildToStop (pid_t child) noexcept
{
    assert (childToStop.load() == 0);
    childToStop.store (child);
}

SignalGuard::ChildToStop::~ChildToStop() { childToStop.store (0); }

void SignalGuard::resetInChild() noexcept
{
    fileArmed.store (false);
    childToStop.store (0);
    sigset_t guarded;
    sigemptyset (&guarded);

    for (auto signalNumber : guardedSignals)
    {
        sigaddset (&guarded, signalNumber);
        struct sigaction current;

        if (sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == exitOnSignal)
            ::signal (signalNumber, SIG_DFL);
    }

    sigprocmask (SIG_UNBLOCK, &guarded, nullptr);
}
