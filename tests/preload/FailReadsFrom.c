/* Preloaded into velmorin-render by RenderCommandTest: a file opened for
   reading alone cannot be read from the byte offset in the environment's
   VELMORIN_FAIL_READS_FROM on, as a disk with a bad block there. A read that
   reaches the offset gets the bytes before it; one that starts there fails
   with EIO. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

/* Returns -1 (no failure) when the variable is unset, fcntl or fstat fails, the file is not
   regular, or it is not opened read-only. Otherwise it returns the parsed decimal offset. Text
   that does not parse as a number gives 0, so every read of such a file fails. */
static off_t failingFrom (int fd)
{
    const char* text = getenv ("VELMORIN_FAIL_READS_FROM");
    struct stat status;
    /* Masking with O_ACCMODE leaves files opened O_RDWR or O_WRONLY unaffected. */
    const int flags = fcntl (fd, F_GETFL);

    if (text == NULL || flags < 0 || (flags & O_ACCMODE) != O_RDONLY || fstat (fd, &status) != 0
        || ! S_ISREG (status.st_mode))
        return -1;

    /* The environment is read on every call, so the setting applies to each read as it happens. */
    return (off_t) strtoll (text, NULL, 10);
}

/* Only pread and pread64 are wrapped; plain read is passed through untouched. */
#define FAIL_POSITIONED_READ(name)                                                                                     \
    ssize_t name (int fd, void* data, size_t size, off_t offset)                                                       \
    {                                                                                                                  \
        static ssize_t (*next) (int, void*, size_t, off_t);                                                            \
                                                                                                                       \
        if (next == NULL)                                                                                              \
            next = (ssize_t (*) (int, void*, size_t, off_t)) dlsym (RTLD_NEXT, #name);                                 \
                                                                                                                       \
        const off_t from = failingFrom (fd);                                                                           \
                                                                                                                       \
        if (from >= 0 && offset >= from)                                                                               \
        {                                                                                                              \
            errno = EIO;                                                                                               \
            return -1;                                                                                                 \
        }                                                                                                              \
                                                                                                                       \
        if (from >= 0 && (off_t) size > from - offset)                                                                 \
            size = (size_t) (from - offset);                                                                           \
                                                                                                                       \
        return next (fd, data, size, offset);                                                                          \
    }

/* Both names are defined, since a caller may be bound to either one. */
FAIL_POSITIONED_READ (pread)
FAIL_POSITIONED_READ (pread64)
