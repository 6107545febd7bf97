/*
 * Starts GoogleTest with a global JUCE test environment registered first.
 */
#include "JuceTestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment());
    return RUN_ALL_TESTS();
}
