#include "HeaderProbe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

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
} // namespace

juce::Result check (SF_VIRTUAL_IO& io, void* userData)
{
    const auto cannotCheck = [] (int errorNumber)
    { return juce::Result::fail ("its header cannot be checked: " + juce::String (std::strerror (errorNumber))); };
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return cannotCheck (errno);

    const auto child = ::fork();

    if (child == 0)
    {
        ::close (ends[0]);
        SF_INFO info = {};

        if (auto* file = sf_open_virtual (&io, SFM_READ, &info, userData))
            sf_close (file);

        ::_exit (0);
    }

    const auto forkError = errno;
    ::close (ends[1]);

    if (child < 0)
    {
        ::close (ends[0]);
        return cannotCheck (forkError);
    }

    const auto inTime = endsInTime (child, ends[0]);
    ::close (ends[0]);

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
