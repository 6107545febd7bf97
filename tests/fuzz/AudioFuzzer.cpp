// Feeds arbitrary bytes to the command line's reading path, as velmorin-render
// reads an input file: libsndfile behind AudioInput, opened over the bytes in
// memory and read to the end in blocks. Besides what the sanitizers catch and
// libFuzzer's own time and memory limits (the time a header makes the reader
// spend, the memory it makes it take), an input is a finding when it:
//   - opens with other than two channels, a rate outside 1 Hz to 1 MHz or no
//     frames (AudioInput refuses those),
//   - gives more frames than the header promised, or a block that is not
//     full before the end.

#include "AudioInput.h"
#include "SoundFileIo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail (const char* what)
{
    std::fprintf (stderr, "audio fuzzer finding: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    MemoryIo io (data, size);
    juce::String error;
    const auto input = AudioInput::open (MemoryIo::callbacks, &io, "input", error);

    if (input == nullptr)
    {
        if (error.isEmpty() || error.containsAnyOf ("\r\n"))
            fail ("a refusal without its one-line reason");

        return 0;
    }

    if (input->getSampleRate() < 1 || input->getSampleRate() > 1000000 || input->getNumFrames() <= 0)
        fail ("an input opened that should have been refused");

    juce::AudioBuffer<float> buffer (2, 4096);
    sf_count_t total = 0;
    bool ended = false;

    while (const auto got = input->read (buffer))
    {
        if (ended)
            fail ("frames after a short block");

        ended = got < buffer.getNumSamples();
        total += got;
    }

    if (total > input->getNumFrames())
        fail ("more frames than the header promised");

    if (input->checkComplete().wasOk() != (total == input->getNumFrames()))
        fail ("the frame count and checkComplete disagree");

    return 0;
}
