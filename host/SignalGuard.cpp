#include "SignalGuard.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const int guardedSignals[] = { SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                               SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF };

// What the handler may touch, from whichever thread the signal lands on: a
// fixed buffer, written only while it is not armed, and lock-free atomics.
char pathToRemove[PATH_MAX];
std::atomic<bool> fileArmed { false };
std::atomic<bool> forking { false };
std::atomic<pid_t> childToStop { 0 };
static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

sigset_t guardedSet() noexcept
{
    sigset_t set;
    sigemptyset (&set);

    for (auto signalNumber : guardedSignals)
        sigaddset (&set, signalNumber);

    return set;
}

extern "C" void exitOnSignal (int signalNumber)
{
    // A thread that is forking holds the signals back until its child is
    // registered, so this is another thread: it waits for the registration.
    for (int waited = 0; forking.load() && waited < 1000; ++waited)
        ::poll (nullptr, 0, 1);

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
    action.sa_mask = guardedSet();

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

SignalGuard::ForkedChild::ForkedChild() noexcept
{
    assert (childToStop.load() == 0);
    const auto guarded = guardedSet();
    sigset_t previousMask;
    pthread_sigmask (SIG_BLOCK, &guarded, &previousMask);
    forking.store (true);
    pid = ::fork();
    const auto forkError = errno;

    if (pid == 0)
    {
        fileArmed.store (false);

        for (auto signalNumber : guardedSignals)
        {
            struct sigaction current;

            if (sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == exitOnSignal)
                ::signal (signalNumber, SIG_DFL);
        }
    }
    else if (pid > 0)
    {
        childToStop.store (pid);
    }

    forking.store (false);
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    errno = forkError;
}

SignalGuard::ForkedChild::~ForkedChild()
{
    if (pid > 0)
        childToStop.store (0);
}
