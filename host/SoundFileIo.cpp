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

bool FileDescriptorIo::flush() noexcept
{
    bytesRead = 0;
    size_t done = 0;

    // A write the system takes only in part is tried again for the rest; the
    // next attempt then says why it stopped (EFBIG, ENOSPC).
    while (done < bytesToWrite)
    {
        const auto put = ::pwrite (fd, buffer.data() + done, bytesToWrite - done, (off_t) bufferStart + (off_t) done);

        if (put < 0 && errno == EINTR)
            continue;

        if (put <= 0)
        {
            fail (put < 0 ? errno : EIO);
            break;
        }

        done += (size_t) put;
    }

    const auto complete = done == bytesToWrite;
    bytesToWrite = 0;
    return complete;
}

sf_count_t FileDescriptorIo::getSize() noexcept
{
    flush();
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

    flush();
    const auto closed = ::close (fd) == 0;
    fd = -1;
    return closed ? error == 0 : fail (errno);
}

sf_count_t FileDescriptorIo::getLength (void* self) { return as<FileDescriptorIo> (self).getSize(); }

sf_count_t FileDescriptorIo::seek (sf_count_t offset, int whence, void* self)
{
    auto& io = as<FileDescriptorIo> (self);
    sf_count_t base = io.position;

    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_END && (base = io.getSize()) < 0)
        return -1;

    // As lseek: no position before the start, any after the end.
    if (offset < -base || (offset > 0 && base > INT64_MAX - offset))
    {
        io.fail (EINVAL);
        return -1;
    }

    io.position = base + offset;
    return io.position;
}

sf_count_t FileDescriptorIo::read (void* destination, sf_count_t count, void* self)
{
    auto& io = as<FileDescriptorIo> (self);

    if (io.bytesToWrite > 0 && ! io.flush())
        return 0;

    io.buffer.resize (bufferSize);
    auto* bytes = static_cast<char*> (destination);
    sf_count_t done = 0;

    while (done < count)
    {
        const auto inBuffer = io.position - io.bufferStart;

        if (inBuffer >= 0 && inBuffer < (sf_count_t) io.bytesRead)
        {
            const auto available = std::min (count - done, (sf_count_t) io.bytesRead - inBuffer);
            std::memcpy (bytes + done, io.buffer.data() + inBuffer, (size_t) available);
            done += available;
            io.position += available;
            continue;
        }

        io.bufferStart = io.position;
        io.bytesRead = 0;
        const auto got = ::pread (io.fd, io.buffer.data(), bufferSize, (off_t) io.position);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            io.fail (errno);

        if (got <= 0)
            break; // the end of the file, or a failure

        io.bytesRead = (size_t) got;
    }

    return done;
}

sf_count_t FileDescriptorIo::write (const void* source, sf_count_t count, void* self)
{
    auto& io = as<FileDescriptorIo> (self);
    io.buffer.resize (bufferSize);
    io.bytesRead = 0;
    const auto* bytes = static_cast<const char*> (source);
    sf_count_t done = 0;

    while (done < count)
    {
        // Written bytes are buffered while they continue the buffered run.
        if (io.bytesToWrite > 0
            && (io.position != io.bufferStart + (sf_count_t) io.bytesToWrite || io.bytesToWrite == bufferSize)
            && ! io.flush())
            break;

        if (io.bytesToWrite == 0)
            io.bufferStart = io.position;

        const auto room = std::min (count - done, (sf_count_t) (bufferSize - io.bytesToWrite));
        std::memcpy (io.buffer.data() + io.bytesToWrite, bytes + done, (size_t) room);
        io.bytesToWrite += (size_t) room;
        done += room;
        io.position += room;
        io.end = std::max (io.end, io.position);
    }

    return done;
}

sf_count_t FileDescriptorIo::tell (void* self) { return as<FileDescriptorIo> (self).position; }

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
