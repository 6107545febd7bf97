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

    /** The child that a signal kills (SIGKILL) and reaps while this lives
        (one at a time). Make it right after the fork and let it go only once
        the child is reaped. A signal that comes before it still ends the
        child, when the child asks the kernel for that (PR_SET_PDEATHSIG). */
    class ChildToStop
    {
    public:
        explicit ChildToStop (pid_t child) noexcept;
        ~ChildToStop();
    };

    /** First thing in a child just forked: nothing registered and every
        guarded signal back to its default action (one that was ignored stays
        ignored), so the child ends like any other process when signalled. */
    static void resetInChild() noexcept;

private:
    static constexpr int numSignals = 12;
    struct sigaction previous[numSignals];

    SignalGuard (const SignalGuard&) = delete;
    SignalGuard& operator= (const SignalGuard&) = delete;
};
