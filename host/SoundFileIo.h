#pragma once

#include <sndfile.h>

#include <cstddef>
#include <vector>

/** Bytes that libsndfile reads and writes through our own callbacks (see
    sf_open_virtual) rather than through a file it opens itself. Keeps the
    position, with lseek's rules: none before the start, any after the end.
    A seek that breaks them (a damaged header asks for it) is refused.
*/
class SoundFileIo
{
public:
    virtual ~SoundFileIo() = default;

    /** The callbacks for sf_open_virtual; their user data is the object. */
    static SF_VIRTUAL_IO callbacks;

protected:
    sf_count_t position = 0;

private:
    /** The number of bytes there are, or -1 on a failure. */
    virtual sf_count_t length() = 0;
    virtual sf_count_t read (void* destination, sf_count_t count) = 0;
    virtual sf_count_t write (const void* source, sf_count_t count) = 0;

    sf_count_t seek (sf_count_t offset, int whence);

    static SoundFileIo& as (void* self) { return *static_cast<SoundFileIo*> (self); }
};

/** A file, through its descriptor. Every read and write (libsndfile rewrites
    a header at offset 0 inside sf_close and reports little of what goes
    wrong there) passes through code that keeps the first failure's errno:
    here nothing goes unseen.

    libsndfile reads and writes a block's worth at a time; the bytes go
    through a buffer here, so the system is called once per 64 KiB.
*/
class FileDescriptorIo : public SoundFileIo
{
public:
    /** Takes the open descriptor over; it is closed with this object. */
    explicit FileDescriptorIo (int descriptor) noexcept : fd (descriptor) {}
    ~FileDescriptorIo() override;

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
    sf_count_t length() override { return getSize(); }
    sf_count_t read (void* destination, sf_count_t count) override;
    sf_count_t write (const void* source, sf_count_t count) override;

    bool fail (int errorNumber) noexcept;
    bool flush() noexcept;

    static constexpr size_t bufferSize = 1 << 16;

    int fd;
    int error = 0;
    sf_count_t end = 0;
    std::vector<char> buffer;
    sf_count_t bufferStart = 0; // the file offset of buffer[0]
    size_t bytesToWrite = 0;    // written into the buffer, not yet to the file
    size_t bytesRead = 0;       // read ahead into the buffer
};

/** Bytes already in memory, read only. */
class MemoryIo : public SoundFileIo
{
public:
    MemoryIo (const void* data, size_t numBytes) noexcept
        : bytes (static_cast<const unsigned char*> (data)), size ((sf_count_t) numBytes)
    {
    }

private:
    sf_count_t length() override { return size; }
    sf_count_t read (void* destination, sf_count_t count) override;
    sf_count_t write (const void*, sf_count_t) override { return 0; }

    const unsigned char* bytes;
    sf_count_t size;
};
