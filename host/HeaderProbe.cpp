#include "HeaderProbe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SignalGuard.h"

namespace HeaderProbe
{
namespace
{
// Whether the child ended within the time limit; if not, it is killed. The
// child holds the only other end of `pipe`, so the read end sees the end of
// the file the moment the child is gone, however it ends.
bool endsInTime (pid_t child, int pipeReadEnd)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeLimitMs;

    for (;;)
    {
        const auto left = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
        pollfd ending { pipeReadEnd, POLLIN, 0 };
        const auto ready = ::poll (&ending, 1, std::max (left, 0));

        if (ready > 0)
            return true;

        if (ready == 0 || errno != EINTR)
        {
            ::kill (child, SIGKILL);
            return false;
        }
    }
}

// The child: it dies with the process that made it, holds none of its
// output, and only opens the header.
[[noreturn]] void probeInChild (pid_t parent, int pipeReadEnd, SF_VIRTUAL_IO& io, void* userData)
{
    // The parent may have gone before the request was made.
    if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit (1);

    // Whoever reads the caller's output sees its end when the caller ends.
    ::close (STDOUT_FILENO);
    ::close (STDERR_FILENO);
    ::close (pipeReadEnd);

    SF_INFO info = {};

    if (auto* file = sf_open_virtual (&io, SFM_READ, &info, userData))
        sf_close (file);

    ::_exit (0);
}
} // namespace

juce::Result check (SF_VIRTUAL_IO& io, void* userData)
{
    const auto cannotCheck = [] (int errorNumber)
    { return juce::Result::fail ("its header cannot be checked: " + juce::String (std::strerror (errorNumber))); };
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return cannotCheck (errno);

    const auto parent = ::getpid();
    std::optional<SignalGuard::ForkedChild> forked (std::in_place);
    const auto child = forked->getPid();

    if (child == 0)
        probeInChild (parent, ends[0], io, userData);

    const auto forkError = errno;
    ::close (ends[1]);

    if (child < 0)
    {
        ::close (ends[0]);
        return cannotCheck (forkError);
    }

    // Until the child has ended, a signal kills and reaps it before the
    // process ends; it is reaped here only once it is no longer registered.
    const auto inTime = endsInTime (child, ends[0]);
    ::close (ends[0]);
    siginfo_t ended;

    while (::waitid (P_PID, (id_t) child, &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR)
    {
    }

    forked.reset();
    int status = 0;

    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    if (! inTime)
        return juce::Result::fail ("the reader did not get through its header within "
                                   + juce::String (timeLimitMs / 1000) + " seconds");

    if (WIFSIGNALED (status))
        return juce::Result::fail ("the reader failed on its header (signal " + juce::String (WTERMSIG (status)) + ")");

    return juce::Result::ok();
}
} // namespace HeaderProbe
