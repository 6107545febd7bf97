// The byte sources that libsndfile reads through keep a position with
// lseek's rules, whatever a damaged header asks of them.

#include <gtest/gtest.h>

#include <cstdint>

#include "SoundFileIo.h"

TEST (SoundFileIo, SeeksFollowLseeksRulesAndARefusedSeekLeavesThePosition)
{
    const char bytes[10] = {};
    MemoryIo io (bytes, sizeof (bytes));
    auto& callbacks = SoundFileIo::callbacks;

    struct Case
    {
        const char* what;
        sf_count_t offset;
        int whence;
        sf_count_t result; // the new position, or -1 when refused
        sf_count_t positionAfter;
    };

    const Case cases[] = {
        { "to a byte inside", 4, SEEK_SET, 4, 4 },
        { "before the start", -1, SEEK_SET, -1, 4 },
        { "back past the start", -5, SEEK_CUR, -1, 4 },
        { "back to the start", -4, SEEK_CUR, 0, 0 },
        { "from the end to the start", -10, SEEK_END, 0, 0 },
        { "from the end to before the start", -11, SEEK_END, -1, 0 },
        { "past the end", 20, SEEK_SET, 20, 20 },
        { "past the largest position", INT64_MAX, SEEK_CUR, -1, 20 },
        { "to the end", 0, SEEK_END, 10, 10 },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (callbacks.seek (c.offset, c.whence, &io), c.result) << c.what;
        EXPECT_EQ (callbacks.tell (&io), c.positionAfter) << c.what;
    }
}
