// The plug-in takes MIDI in and ignores it, and its TTL declares an atom
// output without MIDI: whatever MIDI comes in, none goes out.

#include <gtest/gtest.h>

#include "Lv2Instance.h"

TEST (BuiltLv2, PassesNoMidiToItsOutput)
{
    Lv2Instance instance;
    ASSERT_EQ (instance.error(), "");
    instance.run();

    instance.sendMidi (0x90, 60, 100); // note on
    instance.sendMidi (0xb0, 7, 64);   // a controller
    instance.sendGet();                // and something the plug-in does answer
    const auto block = instance.run();

    EXPECT_EQ (block.midiEvents, 0);
    EXPECT_EQ (block.sets.size(), 6u);
}
