#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
TEST (Smoke, builds) { VelmorinAudioProcessor p; EXPECT_EQ (p.getName(), "Velmorin"); }
