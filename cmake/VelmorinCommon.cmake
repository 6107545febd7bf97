# What every build of Velmorin's code shares: the plug-in's (CMakeLists.txt)
# and the fuzzer's, which is a project of its own (tests/fuzz). Included right
# after project().

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# The signal chain is defined to the bit in single precision: no contraction
# into fused multiply-adds and no fast-math anywhere in the build.
add_compile_options(-ffp-contract=off -fno-fast-math)

find_package(JUCE 7.0.5 CONFIG REQUIRED)

# The warnings our own code is held to (JUCE's recommended set, which holds
# these three and more). Every target of ours links it. A target that also
# compiles JUCE's own units (the plug-in, the real-host test, the fuzzer)
# gives them to its own sources only, through velmorin_warn_sources():
# JUCE's units are built as JUCE ships them, without our warnings.
add_library(VelmorinWarnings INTERFACE)
target_compile_options(VelmorinWarnings INTERFACE -Wall -Wextra -Wshadow)
target_link_libraries(VelmorinWarnings INTERFACE juce::juce_recommended_warning_flags)

function(velmorin_warn_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS
        "$<TARGET_PROPERTY:VelmorinWarnings,INTERFACE_COMPILE_OPTIONS>")
endfunction()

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
