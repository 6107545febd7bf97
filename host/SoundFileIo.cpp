#include "SoundFileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
template <typename Io>
Io& as (void* self)
{
    return *static_cast<Io*> (self);
}
} // namespace

SF_VIRTUAL_IO FileDescriptorIo::callbacks = { getLength, seek, read, write, tell };

FileDescriptorIo::~FileDescriptorIo() { close(); }

bool FileDescriptorIo::fail (int errorNumber) noexcept
{
    if (error == 0)
        error = errorNumber != 0 ? errorNumber : EIO;

    return false;
}

sf_count_t FileDescriptorIo::getSize() noexcept
{
    struct stat status;

    if (::fstat (fd, &status) != 0)
    {
        fail (errno);
        return -1;
    }

    return (sf_count_t) status.st_size;
}

bool FileDescriptorIo::close() noexcept
{
    if (fd < 0)
        return error == 0;

    const auto closed = ::close (fd) == 0;
    fd = -1;
    return closed ? error == 0 : fail (errno);
}

sf_count_t FileDescriptorIo::getLength (void* self) { return as<FileDescriptorIo> (self).getSize(); }

sf_count_t FileDescriptorIo::seek (sf_count_t offset, int whence, void* self)
{
    auto& io = as<FileDescriptorIo> (self);
    const auto position = ::lseek (io.fd, (off_t) offset, whence);

    if (position < 0)
        io.fail (errno);

    return (sf_count_t) position;
}

sf_count_t FileDescriptorIo::read (void* destination, sf_count_t count, void* self)
{
    auto& io = as<FileDescriptorIo> (self);
    auto* bytes = static_cast<char*> (destination);
    sf_count_t done = 0;

    while (done < count)
    {
        const auto got = ::read (io.fd, bytes + done, (size_t) (count - done));

        if (got == 0)
            break; // the end of the file

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            io.fail (errno);
            break;
        }

        done += got;
    }

    return done;
}

sf_count_t FileDescriptorIo::write (const void* source, sf_count_t count, void* self)
{
    auto& io = as<FileDescriptorIo> (self);
    const auto start = ::lseek (io.fd, 0, SEEK_CUR);

    if (start < 0)
    {
        io.fail (errno);
        return 0;
    }

    const auto* bytes = static_cast<const char*> (source);
    sf_count_t done = 0;

    // A write the system takes only in part is tried again for the rest; the
    // next attempt then says why it stopped (EFBIG, ENOSPC).
    while (done < count)
    {
        const auto put = ::write (io.fd, bytes + done, (size_t) (count - done));

        if (put < 0 && errno == EINTR)
            continue;

        if (put <= 0)
        {
            io.fail (put < 0 ? errno : EIO);
            break;
        }

        done += put;
    }

    io.end = std::max (io.end, (sf_count_t) start + done);
    return done;
}

sf_count_t FileDescriptorIo::tell (void* self) { return seek (0, SEEK_CUR, self); }

SF_VIRTUAL_IO MemoryIo::callbacks = { getLength, seek, read, write, tell };

sf_count_t MemoryIo::getLength (void* self) { return as<MemoryIo> (self).length; }

sf_count_t MemoryIo::seek (sf_count_t offset, int whence, void* self)
{
    auto& io = as<MemoryIo> (self);
    const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? io.position : io.length;

    // As lseek: no position before the start, any after the end.
    if (offset < -base || (offset > 0 && base > INT64_MAX - offset))
        return -1;

    io.position = base + offset;
    return io.position;
}

sf_count_t MemoryIo::read (void* destination, sf_count_t count, void* self)
{
    auto& io = as<MemoryIo> (self);

    if (count <= 0 || io.position >= io.length)
        return 0;

    const auto available = std::min (count, io.length - io.position);
    std::memcpy (destination, io.bytes + io.position, (size_t) available);
    io.position += available;
    return available;
}

sf_count_t MemoryIo::write (const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryIo::tell (void* self) { return as<MemoryIo> (self).position; }
