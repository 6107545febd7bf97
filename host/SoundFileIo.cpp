/*
 * Provides libsndfile's virtual I/O. A static table of callbacks forwards each call, through the
 * user pointer, to the object's own length, seek, read, write and position. FileDescriptorIo reads
 * and writes one descriptor with pread and pwrite at the tracked position. It uses a single buffer
 * that holds either read-ahead bytes or bytes waiting to be written: reads flush pending writes
 * first, and writes drop the read-ahead. MemoryIo reads from bytes already in memory.
 */
#include "SoundFileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

SF_VIRTUAL_IO SoundFileIo::callbacks = {
    [] (void* self) { return as (self).length(); },
    [] (sf_count_t offset, int whence, void* self) { return as (self).seek (offset, whence); },
    [] (void* destination, sf_count_t count, void* self) { return as (self).read (destination, count); },
    [] (const void* source, sf_count_t count, void* self) { return as (self).write (source, count); },
    [] (void* self) { return as (self).position; },
};

sf_count_t SoundFileIo::seek (sf_count_t offset, int whence)
{
    const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : length();

    // A negative base, a result below zero, or a sum past INT64_MAX returns -1 and leaves position
    // unchanged. Seeking past the end is allowed: with SEEK_END on a length of 100, an offset of
    // -10 gives 90 and +10 gives 110.
    if (base < 0 || offset < -base || (offset > 0 && base > INT64_MAX - offset))
        return -1;

    position = base + offset;
    return position;
}

FileDescriptorIo::~FileDescriptorIo() { close(); }

bool FileDescriptorIo::fail (int errorNumber) noexcept
{
    // Only the first error is kept, and a zero errno is recorded as EIO so the failure still
    // shows.
    if (error == 0)
        error = errorNumber != 0 ? errorNumber : EIO;

    return false;
}

bool FileDescriptorIo::flush() noexcept
{
    // The read-ahead is dropped, since the bytes being written may overlap it.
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

    // Pending bytes are discarded even after a failed write; the cause stays in error.
    const auto complete = done == bytesToWrite;
    bytesToWrite = 0;
    return complete;
}

sf_count_t FileDescriptorIo::getSize() noexcept
{
    // Pending writes go out first so that fstat sees the size they produce.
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
    // A second close touches no descriptor and only repeats the verdict held in error.
    if (fd < 0)
        return error == 0;

    flush();
    const auto closed = ::close (fd) == 0;
    fd = -1;
    // An earlier flush failure makes the result false through error even when close succeeds.
    return closed ? error == 0 : fail (errno);
}

sf_count_t FileDescriptorIo::read (void* destination, sf_count_t count)
{
    if (bytesToWrite > 0 && ! flush())
        return 0;

    buffer.resize (bufferSize);
    auto* bytes = static_cast<char*> (destination);
    sf_count_t done = 0;

    while (done < count)
    {
        const auto inBuffer = position - bufferStart;

        // Bytes come from the read-ahead while position lies inside it; otherwise a single pread
        // of bufferSize bytes refills it from position.
        if (inBuffer >= 0 && inBuffer < (sf_count_t) bytesRead)
        {
            const auto available = std::min (count - done, (sf_count_t) bytesRead - inBuffer);
            std::memcpy (bytes + done, buffer.data() + inBuffer, (size_t) available);
            done += available;
            position += available;
            continue;
        }

        bufferStart = position;
        bytesRead = 0;
        const auto got = ::pread (fd, buffer.data(), bufferSize, (off_t) position);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            fail (errno);

        // At end of file or on an error, read returns the bytes copied so far, which may be fewer
        // than count.
        if (got <= 0)
            break; // the end of the file, or a failure

        bytesRead = (size_t) got;
    }

    return done;
}

sf_count_t FileDescriptorIo::write (const void* source, sf_count_t count)
{
    buffer.resize (bufferSize);
    bytesRead = 0;
    const auto* bytes = static_cast<const char*> (source);
    sf_count_t done = 0;

    while (done < count)
    {
        // Written bytes are buffered while they continue the buffered run.
        if (bytesToWrite > 0 && (position != bufferStart + (sf_count_t) bytesToWrite || bytesToWrite == bufferSize)
            && ! flush())
            break;

        if (bytesToWrite == 0)
            bufferStart = position;

        const auto room = std::min (count - done, (sf_count_t) (bufferSize - bytesToWrite));
        std::memcpy (buffer.data() + bytesToWrite, bytes + done, (size_t) room);
        bytesToWrite += (size_t) room;
        done += room;
        position += room;
        // end keeps the furthest byte ever written, which a later seek back does not lower.
        end = std::max (end, position);
    }

    return done;
}

sf_count_t MemoryIo::read (void* destination, sf_count_t count)
{
    // A count of zero or less, or a position at or past the end, reads nothing; otherwise the copy
    // is clamped to the bytes left.
    if (count <= 0 || position >= size)
        return 0;

    const auto available = std::min (count, size - position);
    std::memcpy (destination, bytes + position, (size_t) available);
    position += available;
    return available;
}
