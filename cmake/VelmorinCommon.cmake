# What every build of Velmorin's code shares, the plug-in's and the separate
# test programs' (real-host test, fuzzer) alike.

# Keeps JUCE away from what the plug-in does not use and what this platform
# lacks (gtk, curl, a VST2 header, flac/vorbis at link), and quiet.
set(VELMORIN_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1)

# The compiled-in pictures and typeface, in the order of their table.
set(VELMORIN_RESOURCE_NAMES
    SemiClip.png
    SemiCircle.png
    Active_Off.png
    Active_On.png
    Backround.png
    BowlbyOneSC-Regular.ttf
    HorizontalSlider.png
    VerticalSlider.png)
get_filename_component(VELMORIN_RESOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../resources" ABSOLUTE)
list(TRANSFORM VELMORIN_RESOURCE_NAMES PREPEND "${VELMORIN_RESOURCE_DIR}/"
     OUTPUT_VARIABLE VELMORIN_RESOURCES)
