#include "RenderJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <sys/stat.h>

#include "AudioFileLayout.h"
#include "CheckedFileStream.h"
#include "HostStandIn.h"
#include "RemoveFileOnSignal.h"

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

// "WAV" for "WAV file".
juce::String shortName (const juce::AudioFormat& format)
{
    return format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
}

juce::String formatNames (juce::AudioFormatManager& formats)
{
    juce::StringArray names;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        names.add (shortName (*formats.getKnownFormat (i)));

    return names.joinIntoString (" or ");
}

juce::AudioFormat* findFormat (juce::AudioFormatManager& formats, const juce::String& name)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == name)
            return formats.getKnownFormat (i);

    return nullptr;
}

// Where the reader sees something other than what the header declares (JUCE's
// WAV reader stops at an empty chunk, for one), a description of it.
juce::String differenceFromHeader (const juce::AudioFormatReader& reader, const AudioFileLayout& layout)
{
    if (reader.lengthInSamples != layout.numFrames)
        return "the reader finds " + juce::String (reader.lengthInSamples) + " frames where the header declares "
            + juce::String (layout.numFrames);

    // JUCE drops the fraction of an AIFF rate.
    if (reader.sampleRate != std::floor (layout.sampleRate) || reader.numChannels != layout.numChannels
        || reader.bitsPerSample != layout.bitsPerSample || reader.usesFloatingPointData != layout.floatingPoint)
        return "the reader finds another sample format or rate than the header declares";

    return {};
}

// A stereo reader for the input, or the reason there is none. The header is
// checked against the file before JUCE's reader sees it.
std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& input, juce::AudioFormatManager& formats,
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

    auto stream = std::make_unique<juce::FileInputStream> (input);

    if (stream->failedToOpen())
    {
        error = "cannot read " + path + ": " + stream->getStatus().getErrorMessage();
        return {};
    }

    AudioFileLayout layout;

    if (const auto header = AudioFileLayout::read (*stream, layout); header.failed())
    {
        error = path + " " + header.getErrorMessage();
        return {};
    }

    const auto notAudio = path + " is not an audio file that can be read (" + formatNames (formats) + ")";

    if (layout.kind == AudioFileLayout::Kind::unknown)
    {
        error = notAudio;
        return {};
    }

    if (layout.numChannels != 2)
    {
        error = path + " has " + juce::String (layout.numChannels)
            + (layout.numChannels == 1 ? " channel" : " channels") + "; it must be stereo";
        return {};
    }

    stream->setPosition (0);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        error = notAudio;
        return {};
    }

    if (const auto difference = differenceFromHeader (*reader, layout); difference.isNotEmpty())
    {
        error = path + " is laid out in a way that cannot be read: " + difference;
        return {};
    }

    return reader;
}

const char* describeNode (mode_t mode)
{
    if (S_ISFIFO (mode))
        return "a FIFO";

    if (S_ISCHR (mode))
        return "a character device";

    if (S_ISBLK (mode))
        return "a block device";

    if (S_ISSOCK (mode))
        return "a socket";

    return "something else";
}

// The finished output is renamed onto the output's name. That would replace
// the input itself when the two names lead to one file (a link, a "..", a
// symbolic link), and the node itself when the output is a device or a FIFO:
// neither is written.
juce::Result checkOutput (const juce::File& input, const juce::File& output)
{
    const auto path = output.getFullPathName();

    if (output.isDirectory())
        return juce::Result::fail ("cannot write " + path + ": it is a folder");

    if (! output.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + path + ": folder " + output.getParentDirectory().getFullPathName()
                                   + " does not exist");

    struct stat existing;

    if (::stat (path.toRawUTF8(), &existing) != 0)
        return juce::Result::ok(); // a new file

    struct stat source;

    if (::stat (input.getFullPathName().toRawUTF8(), &source) == 0 && source.st_dev == existing.st_dev
        && source.st_ino == existing.st_ino)
        return juce::Result::fail ("cannot write " + path + ": it is the input file " + input.getFullPathName());

    if (! S_ISREG (existing.st_mode))
        return juce::Result::fail ("cannot write " + path + ": it is " + describeNode (existing.st_mode)
                                   + ", not a regular file");

    return juce::Result::ok();
}

// The output is written in the input's format; a name that promises another
// format would mislead whoever opens it.
juce::Result checkOutputName (const juce::File& output, const juce::AudioFormat& format,
                              juce::AudioFormatManager& formats)
{
    const auto* byName = formats.findFormatForFileExtension (output.getFileExtension());

    if (byName != nullptr && byName->getFormatName() != format.getFormatName())
        return juce::Result::fail ("output " + output.getFileName() + " is named for " + shortName (*byName)
                                   + ", but the output is written as " + shortName (format)
                                   + " like the input; name it "
                                   + output.withFileExtension (format.getFileExtensions()[0]).getFileName());

    return juce::Result::ok();
}

int chooseBitDepth (const RenderOptions& options, const juce::AudioFormatReader& reader, juce::AudioFormat& format,
                    juce::String& error)
{
    const auto bits = options.bitDepth > 0 ? options.bitDepth : (int) reader.bitsPerSample;
    const auto possible = format.getPossibleBitDepths();

    if (possible.contains (bits))
        return bits;

    juce::StringArray names;

    for (auto depth : possible)
        names.add (juce::String (depth));

    error = shortName (format) + " can be written with " + names.joinIntoString (", ") + " bits, not "
        + juce::String (bits) + (options.bitDepth > 0 ? "" : " like the input; choose one with --bits");
    return 0;
}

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
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String error;
    const auto reader = openInput (options.input, formats, error);

    if (reader == nullptr)
        return failure (fileFailed, error);

    auto* format = findFormat (formats, reader->getFormatName());
    jassert (format != nullptr);

    const auto bits = chooseBitDepth (options, *reader, *format, error);

    if (bits == 0)
        return failure (badCommandLine, error);

    if (const auto nameCheck = checkOutputName (options.output, *format, formats); nameCheck.failed())
        return failure (badCommandLine, nameCheck.getErrorMessage());

    if (const auto outputCheck = checkOutput (options.input, options.output); outputCheck.failed())
        return failure (fileFailed, outputCheck.getErrorMessage());

    HostStandIn host;

    if (! host.instantiate() || ! host.initialise (reader->sampleRate, options.blockSize))
        return failure (fileFailed, "the plug-in cannot run stereo at " + juce::String (reader->sampleRate) + " Hz");

    if (! applySettings (host, options, parameters))
        return failure (badCommandLine, "the plug-in does not publish every parameter given");

    const juce::TemporaryFile temporary (options.output);
    const RemoveFileOnSignal removeOnSignal (temporary.getFile());
    auto writeStatus = juce::Result::ok();
    auto stream = std::make_unique<CheckedFileStream> (temporary.getFile(), writeStatus);
    const auto cannotWrite = [&] (const juce::Result& status) {
        return failure (fileFailed,
                        "cannot write " + options.output.getFullPathName() + ": " + status.getErrorMessage());
    };

    if (! stream->openedOk())
        return cannotWrite (writeStatus);

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), reader->sampleRate, 2, bits, {}, 0));

    if (writer == nullptr)
        return cannotWrite (juce::Result::fail ("the " + shortName (*format) + " writer refused the format"));

    stream.release(); // now the writer's

    Report report;
    report.formatName = shortName (*format);
    report.sampleRate = reader->sampleRate;
    report.bitDepth = bits;
    report.numSamples = reader->lengthInSamples;

    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < report.numSamples;)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) options.blockSize, report.numSamples - position);
        buffer.setSize (2, numSamples, false, false, true);

        if (! reader->read (&buffer, 0, numSamples, position, true, true))
            return failure (fileFailed,
                            "cannot read " + options.input.getFullPathName() + " at sample " + juce::String (position));

        host.processBlock (buffer, midi, false);
        report.peakLeft = juce::jmax (report.peakLeft, buffer.getMagnitude (0, 0, numSamples));
        report.peakRight = juce::jmax (report.peakRight, buffer.getMagnitude (1, 0, numSamples));

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return cannotWrite (writeStatus.failed() ? writeStatus : juce::Result::fail ("write failed"));

        position += numSamples;

        if (progress)
            progress (position, report.numSamples, report.sampleRate);
    }

    writer.reset(); // completes the header and flushes

    if (writeStatus.failed())
        return cannotWrite (writeStatus);

    if (! temporary.overwriteTargetFileWithTemporary())
        return cannotWrite (juce::Result::fail ("cannot replace it with " + temporary.getFile().getFileName()));

    return report;
}
} // namespace RenderJob
