/*
 * Turns the command-line arguments into a RenderOptions and writes the help text. parse walks the
 * arguments once. --help or -h ends the walk with showUsage set. An argument starting with "--"
 * takes its value after "=" or from the next argument and goes to parseOption. Anything else is
 * kept as positional. After the walk, the first two positionals become the input and output files,
 * and each later one goes through parseSetting, which checks it against the registered parameters.
 * The first failure is returned at once, and nothing after it is read.
 */
#include "RenderOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace
{
// The only values --bits accepts; leaving --bits out keeps bitDepth at 0, the input's own depth.
const int bitDepths[] = { 8, 16, 24, 32 };

// The whole text must be a finite number; no trailing characters.
std::optional<double> parseNumber (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    const char* begin = text.toRawUTF8();
    char* end = nullptr;
    // strtod skips leading spaces and accepts a sign, hex and words such as "inf" or "nan". The
    // checks below refuse the last two and require the parse to reach the terminator, so "12dB" or
    // "12 " fails.
    const double value = std::strtod (begin, &end);

    if (end == begin || *end != '\0' || ! std::isfinite (value))
        return {};

    return value;
}

std::optional<int> parseWholeNumber (const juce::String& text)
{
    const auto value = parseNumber (text);

    // Whole means no fractional part after strtod, so "3.0" and "1e3" pass as 3 and 1000. The 1e9
    // bound keeps the cast to int in range.
    if (! value || *value != std::floor (*value) || std::abs (*value) > 1.0e9)
        return {};

    return (int) *value;
}

// 12 rather than 12.000000.
juce::String formatNumber (double value)
{
    // A value such as 12.5 is printed with six places and then loses the trailing zeros, and then
    // a dot that is left bare.
    return juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String describeRange (const ParameterInfo& parameter)
{
    auto text = "from " + formatNumber (parameter.range.start) + " to " + formatNumber (parameter.range.end);
    // A label of BOOL is left out, so such a range reads "from 0 to 1".
    return parameter.label.isEmpty() || parameter.label == "BOOL" ? text : text + " " + parameter.label;
}

// Looks for an exact, case-sensitive match on the ID and returns the first one.
const ParameterInfo* findParameter (const std::vector<ParameterInfo>& parameters, const juce::String& id)
{
    for (auto& parameter : parameters)
        if (parameter.id == id)
            return &parameter;

    return nullptr;
}

juce::Result parseSetting (const juce::String& text, const std::vector<ParameterInfo>& parameters,
                           RenderOptions& options)
{
    using juce::Result;

    // The ID is the text before the first "=" and the value is everything after it, so "mix=a=b"
    // has the value "a=b" and then fails as not a number.
    if (! text.containsChar ('='))
        return Result::fail ("expected a parameter setting ID=VALUE, not '" + text + "'");

    const auto id = text.upToFirstOccurrenceOf ("=", false, false);
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
    const auto* parameter = findParameter (parameters, id);

    // An unknown ID fails with the list of every registered ID, in registration order.
    if (parameter == nullptr)
    {
        juce::StringArray known;

        for (auto& p : parameters)
            known.add (p.id);

        return Result::fail ("unknown parameter ID '" + id + "' (known: " + known.joinIntoString (", ") + ")");
    }

    // Each ID may be set once; a second setting fails even when its value is the same.
    for (auto& setting : options.settings)
        if (setting.id == id)
            return Result::fail ("parameter " + id + " is given twice");

    const auto number = parseNumber (valueText);

    if (! number)
        return Result::fail ("value of " + id + " is not a number: '" + valueText + "'");

    // The range and step checks work on the float that is stored, not on the double that was
    // parsed.
    const auto value = (float) *number;
    const auto& range = parameter->range;

    if (value < range.start || value > range.end)
        return Result::fail (id + " must be " + describeRange (*parameter) + ", not " + valueText);

    // An interval of 0 allows any value in range. Otherwise the value must lie a whole number of
    // steps from the start: with start 0 and interval 0.5, 1.5 (3 steps) passes and 1.2 (2.4
    // steps) fails.
    if (range.interval > 0.0f)
    {
        const auto steps = (value - range.start) / range.interval;

        if (steps != std::round (steps))
            return Result::fail (
                id + " must be "
                + (range.interval == 1.0f ? "a whole number " : "in steps of " + formatNumber (range.interval) + " ")
                + describeRange (*parameter) + ", not " + valueText);
    }

    // Settings keep their command-line order.
    options.settings.push_back ({ id, value });
    return Result::ok();
}

juce::Result parseOption (const juce::String& name, const juce::String& value, RenderOptions& options)
{
    using juce::Result;

    // parse has already cut the name at "=", so "--block=256" arrives here as "--block" and "256".
    if (name == "--block")
    {
        const auto blockSize = parseWholeNumber (value);

        // Allows 1 to maximumBlockSize (65536); "512.0" is accepted as 512.
        if (! blockSize || *blockSize < 1 || *blockSize > RenderOptions::maximumBlockSize)
            return Result::fail ("block size must be a whole number from 1 to "
                                 + juce::String (RenderOptions::maximumBlockSize) + ", not '" + value + "'");

        options.blockSize = *blockSize;
        return Result::ok();
    }

    if (name == "--bits")
    {
        const auto bits = parseWholeNumber (value);

        if (! bits || std::find (std::begin (bitDepths), std::end (bitDepths), *bits) == std::end (bitDepths))
            return Result::fail ("bit depth must be 8, 16, 24 or 32, not '" + value + "'");

        options.bitDepth = *bits;
        return Result::ok();
    }

    // Any other "--" name fails here, including one such as "--help=x" that carries a value.
    return Result::fail ("unknown option " + name + " (see --help)");
}
} // namespace

juce::Result RenderOptions::parse (const juce::StringArray& args, const std::vector<ParameterInfo>& parameters,
                                   RenderOptions& options)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // --help wins over everything after it, but not over an error found in an earlier
        // argument.
        if (arg == "--help" || arg == "-h")
        {
            options.showUsage = true;
            return juce::Result::ok();
        }

        // A single dash does not start an option, so "-x" becomes a positional argument.
        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        juce::String value;

        // With no "=", the next argument is taken as the value even when it starts with "--".
        if (arg.containsChar ('='))
            value = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return juce::Result::fail ("option " + name + " needs a value");

        const auto result = parseOption (name, value, options);

        if (result.failed())
            return result;
    }

    // Options may appear anywhere among the positionals, but the first two positionals are always
    // the files. Settings therefore count only from the third positional on.
    if (positional.size() < 2)
        return juce::Result::fail ("expected an input file and an output file (see --help)");

    // Relative paths are resolved against the working directory; getChildFile keeps an absolute
    // path as given.
    const auto here = juce::File::getCurrentWorkingDirectory();
    options.input = here.getChildFile (positional[0]);
    options.output = here.getChildFile (positional[1]);

    for (int i = 2; i < positional.size(); ++i)
    {
        const auto result = parseSetting (positional[i], parameters, options);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::String RenderOptions::usage (const std::vector<ParameterInfo>& parameters)
{
    juce::String text;
    text << "Usage: velmorin-render INPUT OUTPUT [ID=VALUE ...] [--block N] [--bits N]\n"
         << "Runs a stereo WAV (also extensible, BWF, RF64) or AIFF/AIFF-C file through Velmorin\n"
         << "block by block at the file's rate, writes the result in the input's container and prints\n"
         << "the output's peak levels. Files are read and written through libsndfile: any sample\n"
         << "encoding it decodes in those containers is read.\n"
         << "\n"
         << "  ID=VALUE    a parameter in real units; unset parameters keep the plug-in's start values:\n";

    // Each parameter gets one row: its ID padded to 16 characters, its name, and its range with
    // its label.
    for (auto& parameter : parameters)
        text << "                " << parameter.id.paddedRight (' ', 16) << parameter.name << ", "
             << describeRange (parameter) << "\n";

    text << "  --block N   block size in samples, 1 to " << maximumBlockSize << " (default " << defaultBlockSize
         << ")\n"
         << "  --bits N    the output's sample encoding (default: the input's, where libsndfile can write it\n"
         << "              in that container; a 32-bit integer input stays 32-bit integer):\n"
         << "                8   8-bit integer (unsigned in WAV, signed in AIFF)\n"
         << "                16  16-bit integer\n"
         << "                24  24-bit integer\n"
         << "                32  32-bit float (AIFF then as AIFF-C)\n"
         << "\n"
         << "A WAV output past 4 GiB is written as RF64; an AIFF output cannot pass 4 GiB and is refused.\n"
         << "\n"
         << "The output is written to a temporary file beside OUTPUT that replaces it only once complete:\n"
         << "a failed or interrupted run (Ctrl-C, SIGTERM, SIGHUP, ...) leaves OUTPUT as it was, and so\n"
         << "does an input that shrinks or cannot be read while it is rendered. An input cut short\n"
         << "before the run (its header declares more frames than it holds) is rendered as far as it\n"
         << "goes, with a warning. A symbolic link as OUTPUT is followed to the file it names, which\n"
         << "is written; the link stays. OUTPUT must not be the input file under any name, nor a\n"
         << "device or FIFO; such outputs are refused.\n"
         << "\n"
         << "Exit status: 0 done, 1 the input or output file failed, 2 bad command line,\n"
         << "128+N stopped by signal N.\n";
    return text;
}
