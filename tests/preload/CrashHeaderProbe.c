/* Preloaded into velmorin-render by RenderCommandTest: libsndfile's open of
   a file through callbacks crashes (SIGSEGV) in any process but the one that
   loaded this library, that is in the child that checks a header first. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

static pid_t loadedIn;

__attribute__ ((constructor)) static void rememberProcess (void) { loadedIn = getpid(); }

SNDFILE* sf_open_virtual (SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* userData)
{
    static SNDFILE* (*next) (SF_VIRTUAL_IO*, int, SF_INFO*, void*);

    if (getpid() != loadedIn)
        raise (SIGSEGV);

    if (next == NULL)
        next = (SNDFILE * (*) (SF_VIRTUAL_IO*, int, SF_INFO*, void*)) dlsym (RTLD_NEXT, "sf_open_virtual");

    return next (io, mode, info, userData);
}
