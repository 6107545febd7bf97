/* Preloaded into velmorin-render by RenderCommandTest: every write at offset 0
   of a regular file that already holds bytes fails with ENOSPC. That is the
   update of an audio file's header once its audio is in: the one write whose
   failure a size check alone cannot see. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t write (int fd, const void* data, size_t size)
{
    static ssize_t (*next) (int, const void*, size_t);
    struct stat status;

    if (next == NULL)
        next = (ssize_t (*) (int, const void*, size_t)) dlsym (RTLD_NEXT, "write");

    if (fstat (fd, &status) == 0 && S_ISREG (status.st_mode) && status.st_size > 0 && lseek (fd, 0, SEEK_CUR) == 0)
    {
        errno = ENOSPC;
        return -1;
    }

    return next (fd, data, size);
}
