/*
 * Wraps a FileOutputStream and passes each call through check(), which copies the stream's own
 * failure, or "write failed", into the caller's Result only while that Result is still ok. `end`
 * tracks the furthest byte written, and the destructor flushes and compares it with the size of
 * the file on disk.
 */
#include "CheckedFileStream.h"

CheckedFileStream::CheckedFileStream (const juce::File& file, juce::Result& statusToUpdate)
    : stream (file), status (statusToUpdate), end (stream.getPosition())
{
    check (openedOk());
}

CheckedFileStream::~CheckedFileStream()
{
    if (! openedOk())
        return;

    flush();

    if (const auto size = stream.getFile().getSize(); size != end && status.wasOk())
        status = juce::Result::fail ("only " + juce::String (size) + " of " + juce::String (end)
                                     + " bytes could be written");
}

void CheckedFileStream::flush()
{
    stream.flush();
    check (true);
}

bool CheckedFileStream::setPosition (juce::int64 newPosition) { return check (stream.setPosition (newPosition)); }

juce::int64 CheckedFileStream::getPosition() { return stream.getPosition(); }

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    // `end` grows before the write is attempted, so a write that fails still counts toward the
    // size the file must reach.
    end = juce::jmax (end, stream.getPosition() + (juce::int64) numBytes);
    return check (stream.write (data, numBytes));
}

bool CheckedFileStream::check (bool succeeded)
{
    if (status.wasOk())
    {
        if (stream.getStatus().failed())
            status = stream.getStatus();
        else if (! succeeded)
            status = juce::Result::fail ("write failed");
    }

    // Once any failure is recorded, every later call returns false, even a call that succeeds.
    return succeeded && status.wasOk();
}
