#include "RenderJob.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "AudioInput.h"
#include "AudioOutputFile.h"
#include "HostStandIn.h"
#include "OutputPath.h"
#include "SignalGuard.h"
#include "SoundFileFormats.h"
#include "SoundFileIo.h"

namespace RenderJob
{
namespace
{
Report failure (int exitCode, const juce::String& message)
{
    Report report;
    report.exitCode = exitCode;
    report.error = message;
    return report;
}

// The input through libsndfile, or the reason there is none.
std::unique_ptr<AudioInput> openInput (const juce::File& input, std::unique_ptr<FileDescriptorIo>& io,
                                       juce::String& error)
{
    const auto path = input.getFullPathName();

    if (input.isDirectory())
    {
        error = path + " is a folder, not an audio file";
        return {};
    }

    if (! input.existsAsFile())
    {
        error = "cannot find input file " + path;
        return {};
    }

    // O_CLOEXEC keeps the descriptor out of any child process started later in the run.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
    {
        error = "cannot read " + path + ": " + juce::String (std::strerror (errno));
        return {};
    }

    // The caller keeps io so its read error can still be checked after the reader has stopped.
    io = std::make_unique<FileDescriptorIo> (descriptor);
    auto reader = AudioInput::open (FileDescriptorIo::callbacks, io.get(), path, error);

    // A failed read of the disk, rather than what libsndfile made of the bytes.
    if (reader == nullptr && io->getError() != 0)
        error = "cannot read " + path + ": " + juce::String (std::strerror (io->getError()));

    return reader;
}

// The output is written in the input's format; a name that promises another
// format would mislead whoever opens it.
juce::Result checkOutputName (const juce::File& output, int format)
{
    const auto byName = SoundFileFormats::familyForExtension (output.getFileExtension());
    const auto family = SoundFileFormats::familyName (format);

    // An extension with no known family passes. A name whose family differs from the format fails,
    // and the message suggests the same name with the format's own extension.
    if (byName.isNotEmpty() && byName != family)
        return juce::Result::fail ("output " + output.getFileName() + " is named for " + byName
                                   + ", but the output is written as " + family + " like the input; name it "
                                   + output.withFileExtension (SoundFileFormats::extensionFor (format)).getFileName());

    return juce::Result::ok();
}

// Each setting is given in the parameter's own range and converted to 0..1 through that range. An
// ID missing from parameters, or refused by the host, stops at that setting, leaving earlier ones
// applied.
bool applySettings (HostStandIn& host, const RenderOptions& options, const std::vector<ParameterInfo>& parameters)
{
    for (auto& setting : options.settings)
    {
        auto parameter =
            std::find_if (parameters.begin(), parameters.end(), [&] (auto& p) { return p.id == setting.id; });

        if (parameter == parameters.end()
            || ! host.setParameterNormalised (setting.id, parameter->range.convertTo0to1 (setting.value)))
            return false;
    }

    return true;
}
} // namespace

Report render (const RenderOptions& options, const std::vector<ParameterInfo>& parameters, const Progress& progress)
{
    // In place before anything that a signal could leave behind: the header
    // check's child process, the temporary output.
    const SignalGuard signalGuard;

    juce::String error;
    std::unique_ptr<FileDescriptorIo> inputIo;
    const auto reader = openInput (options.input, inputIo, error);

    if (reader == nullptr)
        return failure (fileFailed, error);

    const auto outputPath = options.output.getFullPathName();
    const auto sampleRate = reader->getSampleRate();
    const auto format = SoundFileFormats::chooseOutputFormat (reader->getFormat(), options.bitDepth, sampleRate,
                                                              reader->getNumFrames(), error);

    // A format of 0 means chooseOutputFormat found none and left its reason in error.
    if (format == 0)
        return failure (badCommandLine, "cannot write " + outputPath + ": " + error);

    if (const auto nameCheck = checkOutputName (options.output, format); nameCheck.failed())
        return failure (badCommandLine, nameCheck.getErrorMessage());

    juce::File target;

    // The output is checked before the plug-in is built, so a bad output costs no processor.
    if (const auto outputCheck = OutputPath::resolve (options.input, options.output, target); outputCheck.failed())
        return failure (fileFailed, outputCheck.getErrorMessage());

    HostStandIn host;

    // initialise refuses a rate or block size of 0 or less, or a processor that rejects stereo to
    // stereo.
    if (! host.instantiate() || ! host.initialise (sampleRate, options.blockSize))
        return failure (fileFailed, "the plug-in cannot run stereo at " + juce::String (sampleRate) + " Hz");

    if (! applySettings (host, options, parameters))
        return failure (badCommandLine, "the plug-in does not publish every parameter given");

    const auto cannotWrite = [&] (const juce::Result& status)
    { return failure (fileFailed, "cannot write " + outputPath + ": " + status.getErrorMessage()); };

    // The writer gets target, the file at the end of the output's links, not the name as given.
    AudioOutputFile writer (target, format, sampleRate);

    if (writer.getStatus().failed())
        return cannotWrite (writer.getStatus());

    Report report;
    report.formatName = SoundFileFormats::containerName (format);
    report.encoding = SoundFileFormats::describeEncoding (format);
    report.sampleRate = sampleRate;
    report.numSamples = reader->getNumFrames();

    // A header that declares more frames than the file holds gives a warning, not a failure.
    if (reader->getDeclaredFrames() > reader->getNumFrames())
        report.warnings.add (options.input.getFullPathName() + " holds " + juce::String (reader->getNumFrames())
                             + " of the " + juce::String (reader->getDeclaredFrames())
                             + " frames its header declares; those it holds are rendered");

    // The buffer holds options.blockSize frames per channel, the largest block initialise prepared
    // for.
    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;

    // The loop ends when read returns 0 frames.
    while (const auto numSamples = reader->read (buffer))
    {
        // The last block may be shorter; it is the start of the same buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);
        host.processBlock (block, midi, false);
        // Peaks are taken after processing, as the running maximum magnitude over all blocks.
        report.peakLeft = juce::jmax (report.peakLeft, block.getMagnitude (0, 0, numSamples));
        report.peakRight = juce::jmax (report.peakRight, block.getMagnitude (1, 0, numSamples));

        if (! writer.write (block, numSamples))
            return cannotWrite (writer.getStatus());

        position += numSamples;

        if (progress)
            progress (position, report.numSamples, report.sampleRate);
    }

    // A read that failed is a failure even where the frames came out whole.
    const auto readError = inputIo->getError();
    const auto reason = readError != 0 ? juce::String (std::strerror (readError)) : juce::String();

    // Completeness is checked first, so a short input reports what is missing with the system's
    // reason appended. A read error with all frames present is reported on its own as "cannot
    // read".
    if (const auto complete = reader->checkComplete(); complete.failed())
        return failure (fileFailed, complete.getErrorMessage() + (reason.isEmpty() ? "" : ": " + reason));

    if (readError != 0)
        return failure (fileFailed, "cannot read " + options.input.getFullPathName() + ": " + reason);

    // Every earlier return skips finish, so the writer is finished only for a fully read input.
    if (const auto finished = writer.finish(); finished.failed())
        return cannotWrite (finished);

    // The report keeps its default exit code, succeeded.
    return report;
}
} // namespace RenderJob
