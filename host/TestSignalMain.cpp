// velmorin-testsignal: writes the short stereo test signal as a 24-bit WAV file.
//
//     velmorin-testsignal OUTPUT [SECONDS]     (default 3 s, at most 600; 48 kHz)

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <iostream>

#include "OutputPath.h"
#include "SignalGuard.h"
#include "TestSignal.h"

int main (int argc, char* argv[])
{
    constexpr double sampleRate = 48000.0;
    constexpr double maximumSeconds = 600.0;

    if (argc < 2 || argc > 3)
    {
        std::cerr << "Usage: velmorin-testsignal OUTPUT [SECONDS]" << std::endl;
        return 2;
    }

    double seconds = 3.0;
    char* end = nullptr;

    if (argc == 3)
        seconds = std::strtod (argv[2], &end);

    if (argc == 3 && (end == argv[2] || *end != '\0' || ! (seconds > 0.0 && seconds <= maximumSeconds)))
    {
        std::cerr << "velmorin-testsignal: length must be more than 0 and at most " << maximumSeconds
                  << " seconds, not '" << argv[2] << "'" << std::endl;
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    // Written like velmorin-render's output: through its symbolic links, and
    // an interrupted run leaves no temporary file behind.
    juce::File target;

    if (const auto resolved = OutputPath::resolve ({}, output, target); resolved.failed())
    {
        std::cerr << "velmorin-testsignal: " << resolved.getErrorMessage() << std::endl;
        return 1;
    }

    const SignalGuard signalGuard;
    const auto signal = TestSignal::make (sampleRate, juce::roundToInt (seconds * sampleRate));

    if (const auto written = TestSignal::writeWav (target, signal, sampleRate, 24); written.failed())
    {
        std::cerr << "velmorin-testsignal: cannot write " << output.getFullPathName() << ": "
                  << written.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "Wrote " << output.getFullPathName() << " (" << seconds << " s stereo test signal)" << std::endl;
    return 0;
}
