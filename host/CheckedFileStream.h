#pragma once

#include <juce_core/juce_core.h>

/** A file output stream that remembers its first failure in a Result owned by
    the caller, including the last flush when it is deleted.

    An audio format writer owns its stream and deletes it when it is done;
    without this, a write that fails only at that last flush (a full disk)
    would go unnoticed. JUCE's file stream also ignores a write that the
    system completes only in part when it empties its buffer, so at the end
    the file's size is compared with what was written.
*/
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, juce::Result& statusToUpdate);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept { return ! stream.failedToOpen(); }

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool check (bool succeeded);

    juce::FileOutputStream stream;
    juce::Result& status;
    juce::int64 end; // the furthest byte written

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};
