/* Preloaded into velmorin-render by RenderCommandTest: every write at offset 0
   of a regular file that already holds bytes fails with ENOSPC. That is the
   update of an audio file's header once its audio is in: the one write whose
   failure a size check alone cannot see. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

/* True only at offset 0 of a regular file that already has bytes. So the first write into an empty
   file goes through, as do pipes and terminals (not S_ISREG) and any descriptor fstat fails on. */
static int isHeaderUpdate (int fd, off_t offset)
{
    struct stat status;
    return offset == 0 && fstat (fd, &status) == 0 && S_ISREG (status.st_mode) && status.st_size > 0;
}

ssize_t write (int fd, const void* data, size_t size)
{
    /* Looked up once with RTLD_NEXT and kept, so later calls go straight to the next write in
       lookup order. */
    static ssize_t (*next) (int, const void*, size_t);

    if (next == NULL)
        next = (ssize_t (*) (int, const void*, size_t)) dlsym (RTLD_NEXT, "write");

    /* Plain write carries no offset, so the descriptor's current position is used. After a 44-byte
       file is rewound to 0 the write fails, while appending at 44 passes. On a descriptor that
       cannot seek, lseek gives -1, so the write passes. */
    if (isHeaderUpdate (fd, lseek (fd, 0, SEEK_CUR)))
    {
        /* errno is set and -1 returned, as a real failed write reports it. */
        errno = ENOSPC;
        return -1;
    }

    return next (fd, data, size);
}

/* pwrite and pwrite64 take the offset explicitly and leave the position alone, so that offset is
   checked instead of lseek. */
#define FAIL_POSITIONED_WRITE(name)                                                                                    \
    ssize_t name (int fd, const void* data, size_t size, off_t offset)                                                 \
    {                                                                                                                  \
        static ssize_t (*next) (int, const void*, size_t, off_t);                                                      \
                                                                                                                       \
        if (next == NULL)                                                                                              \
            next = (ssize_t (*) (int, const void*, size_t, off_t)) dlsym (RTLD_NEXT, #name);                           \
                                                                                                                       \
        if (isHeaderUpdate (fd, offset))                                                                               \
        {                                                                                                              \
            errno = ENOSPC;                                                                                            \
            return -1;                                                                                                 \
        }                                                                                                              \
                                                                                                                       \
        return next (fd, data, size, offset);                                                                          \
    }

/* Both names are defined, since a caller may be bound to either one. */
FAIL_POSITIONED_WRITE (pwrite)
FAIL_POSITIONED_WRITE (pwrite64)
