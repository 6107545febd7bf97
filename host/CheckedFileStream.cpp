#include "CheckedFileStream.h"

CheckedFileStream::CheckedFileStream (const juce::File& file, juce::Result& statusToUpdate)
    : stream (file), status (statusToUpdate)
{
    check (openedOk());
}

CheckedFileStream::~CheckedFileStream()
{
    if (openedOk())
        flush();
}

void CheckedFileStream::flush()
{
    stream.flush();
    check (true);
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    return check (stream.setPosition (newPosition));
}

juce::int64 CheckedFileStream::getPosition()
{
    return stream.getPosition();
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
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

    return succeeded && status.wasOk();
}
