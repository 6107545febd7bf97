#pragma once

#include <sndfile.h>

#include <cstddef>
#include <vector>

/** libsndfile's access to a file, given through our own callbacks (see
    sf_open_virtual) so that every read, seek and write passes through code
    that keeps the first failure's errno. libsndfile rewrites a header at
    offset 0 inside sf_close and reports little of what goes wrong there;
    here nothing goes unseen.

    libsndfile reads and writes a block's worth at a time; the bytes go
    through a buffer here, so the system is called once per 64 KiB.
*/
class FileDescriptorIo
{
public:
    /** Takes the open descriptor over; it is closed with this object. */
    explicit FileDescriptorIo (int descriptor) noexcept : fd (descriptor) {}
    ~FileDescriptorIo();

    static SF_VIRTUAL_IO callbacks;

    /** The errno of the first failed call, or 0. */
    int getError() const noexcept { return error; }

    /** One byte past the furthest byte written. */
    sf_count_t getEnd() const noexcept { return end; }

    /** The file's size now, buffered writes included, or -1 (and the error
        kept). */
    sf_count_t getSize() noexcept;

    /** Writes what is buffered and closes the descriptor; false (and the
        error kept) when either fails. */
    bool close() noexcept;

private:
    static sf_count_t getLength (void* self);
    static sf_count_t seek (sf_count_t offset, int whence, void* self);
    static sf_count_t read (void* destination, sf_count_t count, void* self);
    static sf_count_t write (const void* source, sf_count_t count, void* self);
    static sf_count_t tell (void* self);

    bool fail (int errorNumber) noexcept;
    bool flush() noexcept;

    static constexpr size_t bufferSize = 1 << 16;

    int fd;
    int error = 0;
    sf_count_t end = 0;
    sf_count_t position = 0;
    std::vector<char> buffer;
    sf_count_t bufferStart = 0; // the file offset of buffer[0]
    size_t bytesToWrite = 0;    // written into the buffer, not yet to the file
    size_t bytesRead = 0;       // read ahead into the buffer
};

/** libsndfile's access to bytes already in memory, read only. */
class MemoryIo
{
public:
    MemoryIo (const void* data, size_t size) noexcept
        : bytes (static_cast<const unsigned char*> (data)), length ((sf_count_t) size)
    {
    }

    static SF_VIRTUAL_IO callbacks;

private:
    static sf_count_t getLength (void* self);
    static sf_count_t seek (sf_count_t offset, int whence, void* self);
    static sf_count_t read (void* destination, sf_count_t count, void* self);
    static sf_count_t write (const void* source, sf_count_t count, void* self);
    static sf_count_t tell (void* self);

    const unsigned char* bytes;
    sf_count_t length;
    sf_count_t position = 0;
};
