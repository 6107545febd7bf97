#pragma once

#include <csignal>
#include <sys/types.h>

/** While it lives, every signal whose default action ends the process (a
    closed terminal, Ctrl-C, Ctrl-\, kill, a timer, a CPU or file size limit)
    ends it with the status 128 + the signal, after it has killed and reaped
    the child process and deleted the file registered with it: an interrupted
    run leaves no partial file and no process behind. One guard at a time.

    A signal that was ignored when the guard was made (a job that a shell
    started in the background ignores SIGINT) stays ignored.

    The registrations work with or without a guard in place, so code that
    makes files or children registers them whoever runs it.
*/
class SignalGuard
{
public:
    SignalGuard();
    ~SignalGuard();

    /** The file that a signal deletes while this lives (one at a time); make
        this before the file, so that no signal comes between the two. The
        file is not deleted when this goes. */
    class FileToRemove
    {
    public:
        explicit FileToRemove (const char* path) noexcept;
        ~FileToRemove();
    };

    /** Forks a child process that a signal kills (SIGKILL) and reaps while
        this lives (one at a time). The child is registered before any signal
        is handled, on whichever thread it lands; in the child itself nothing
        is registered and every guarded signal is back at its default action
        (one that was ignored stays ignored), so it ends like any other
        process when signalled. Let this go in the parent once the child has
        ended, and reap it after that, so that its process ID cannot go to
        another process while it is registered. */
    class ForkedChild
    {
    public:
        ForkedChild() noexcept;
        ~ForkedChild();

        /** The child's process ID in the parent, 0 in the child, -1 when the
            fork failed (with errno as fork left it). */
        pid_t getPid() const noexcept { return pid; }

        ForkedChild (const ForkedChild&) = delete;
        ForkedChild& operator= (const ForkedChild&) = delete;

    private:
        pid_t pid;
    };

private:
    static constexpr int numSignals = 12;
    struct sigaction previous[numSignals];

    SignalGuard (const SignalGuard&) = delete;
    SignalGuard& operator= (const SignalGuard&) = delete;
};
