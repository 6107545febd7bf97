/*
 * Runs the built render command-line tool as a child process and checks what it promises. Its
 * output must match the in-process processor sample for sample, it must read and write the formats
 * and encodings listed, and it must give one error line and an exit status for each kind of bad
 * input. A failed or interrupted run must leave an existing output as it was. The helpers in the
 * anonymous namespace start the tool (plainly, under valgrind or through posix_spawn), look up
 * child processes in /proc, snapshot a folder to prove nothing changed, and build WAV and AIFF
 * headers byte by byte through CraftedFile. The RenderCommand fixture gives each test its own
 * temporary folder with an out subfolder, and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HostRegistration.h"
#include "HostStandIn.h"
#include "TestSignal.h"
#include "processor/ParameterIds.h"

namespace
{
// The result of one run. exitCode stays -1 when the process cannot start or does not finish within
// the time allowed.
struct Run
{
    int exitCode = -1;
    juce::StringArray lines; // stdout and stderr together
};

// Runs a command line. Debug builds of JUCE print their version on start-up;
// that line is JUCE's, not the tool's, and is left out.
Run runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    Run run;

    if (! process.start (command))
        return run;

    // All output is read to its end before waiting, so a tool that fills its pipe cannot stall.
    // Standard output and error arrive together in the order written.
    run.lines.addLines (process.readAllProcessOutput().trimEnd());
    // Blank lines are dropped, so tests can count lines and index the first one.
    run.lines.removeEmptyStrings();
    // The version line is built from JUCE's own version macros, so it matches the JUCE this test
    // is built against.
    run.lines.removeString ("JUCE v" JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (
        JUCE_MINOR_VERSION) "." JUCE_STRINGIFY (JUCE_BUILDNUMBER));

    // A two-minute limit. A run still going after it keeps exitCode -1, which no case expects.
    if (process.waitForProcessToFinish (120000))
        run.exitCode = (int) process.getExitCode();

    return run;
}

// Runs the built velmorin-render.
Run runRender (const juce::StringArray& args)
{
    // The tool's path comes from the build as a macro.
    juce::StringArray command (VELMORIN_RENDER_PATH);
    command.addArray (args);
    return runCommand (command);
}

// Runs the built velmorin-render under valgrind's memcheck, which fails the
// run (exit status 99, and its report among the lines) on any read of
// uninitialised memory or outside a block.
Run runRenderUnderMemcheck (const juce::StringArray& args)
{
    // The valgrind path comes from the build and is empty when none was found.
    const juce::String valgrind (VELMORIN_VALGRIND_PATH);

    if (valgrind.isEmpty())
    {
        ADD_FAILURE() << "valgrind is needed to check the reading of damaged headers (install-deps.sh installs it)";
        // Without valgrind the case is recorded as a failure, but the tool still runs plainly so
        // that its message and status are still checked.
        return runRender (args);
    }

    // -q keeps valgrind's banner out of the lines, so a clean run still shows exactly one line.
    // --leak-check=no leaves memory held at exit out of the result. Only a memory error changes
    // the exit status, to 99.
    juce::StringArray command (valgrind, "-q", "--error-exitcode=99", "--leak-check=no", VELMORIN_RENDER_PATH);
    command.addArray (args);
    return runCommand (command);
}

// Starts the built velmorin-render with its output thrown away and the
// signals it handles at their default actions, whatever this process was
// given, except those it is to inherit; the process ID, or 0.
pid_t spawnRender (const juce::StringArray& args, std::initializer_list<int> inherited = {})
{
    // argv below points into these strings, so they must live until posix_spawn has returned.
    std::vector<std::string> strings { VELMORIN_RENDER_PATH };

    for (auto& arg : args)
        strings.push_back (arg.toStdString());

    std::vector<char*> argv;

    for (auto& string : strings)
        argv.push_back (string.data());

    argv.push_back (nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);

    // Each of the four signals the tool handles is set to its default action in the child unless
    // it is listed in inherited. A signal this process ignores and lists stays ignored, because
    // exec keeps ignored dispositions.
    for (const int signalNumber : { SIGHUP, SIGINT, SIGQUIT, SIGTERM })
        if (std::find (inherited.begin(), inherited.end(), signalNumber) == inherited.end())
            sigaddset (&defaults, signalNumber);

    posix_spawnattr_setsigdefault (&attributes, &defaults);
    // posix_spawnattr_setsigdefault takes effect only when this flag is set.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    // Standard output and error go to /dev/null, so no pipe can fill and block the tool, and
    // nothing has to read it.
    posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    // posix_spawn takes argv[0] as an exact path with no PATH search, and passes this process's
    // environment on.
    const auto spawned = posix_spawn (&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy (&files);
    posix_spawnattr_destroy (&attributes);
    // 0 stands for failure, and callers check for it with ASSERT_GT.
    return spawned == 0 ? pid : 0;
}

// The processes whose parent is `parent`, as /proc lists them now.
std::vector<pid_t> childrenOf (pid_t parent)
{
    std::vector<pid_t> children;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
    {
        // Processes only, not "self" and the like.
        if (entry.path().filename().string().find_first_not_of ("0123456789") != std::string::npos)
            continue;

        std::ifstream stat (entry.path() / "stat");
        std::string line;

        // "pid (name) state ppid ...", where the name may hold anything.
        if (std::getline (stat, line); line.rfind (')') != std::string::npos)
        {
            // Splitting after the last ')' skips a name that may itself hold spaces or
            // parentheses. For "123 (a) b) S 45 ..." the rest gives state S and parent 45.
            std::istringstream rest (line.substr (line.rfind (')') + 1));
            char state = 0;
            pid_t ppid = 0;

            // A process that ends between the listing and the read has no stat line, so it is left
            // out.
            if (rest >> state >> ppid && ppid == parent)
                children.push_back ((pid_t) std::stol (entry.path().filename().string()));
        }
    }

    return children;
}

// Whether a process has ended: it is gone, or a zombie that nobody reaped.
bool hasEnded (pid_t pid)
{
    // A missing stat file, or a line without ')', means the process is gone, and counts as ended.
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;

    if (! std::getline (stat, line) || line.rfind (')') == std::string::npos)
        return true;

    // The state character sits two places past the last ')' (after the space), and Z marks a
    // zombie.
    return line.substr (line.rfind (')') + 2, 1) == "Z";
}

// Waits until `condition` holds, for at most `milliseconds`; whether it held.
template <typename Condition>
bool waitUntil (Condition&& condition, int milliseconds)
{
    // Polls every millisecond until the condition holds or the deadline on JUCE's millisecond
    // counter passes.
    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
         ! condition() && juce::Time::getMillisecondCounter() < deadline;)
        juce::Thread::sleep (1);

    // Checked once more, so a condition that comes true just as time runs out still counts.
    return condition();
}

// Every entry under a folder: the bytes of each file, where each link points,
// the type of anything else.
std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;

    // The recursive iterator does not descend through links to folders, so a link is recorded only
    // by its target.
    for (auto& entry : fs::recursive_directory_iterator (folder.getFullPathName().toStdString()))
    {
        // symlink_status describes a link itself and not what it names, so a link to a FIFO is
        // never opened.
        const auto status = entry.symlink_status();
        auto& content = entries[entry.path().string()];

        // Files above 64 MiB are the sparse test inputs. Reading them whole would take gigabytes,
        // so they are compared by size and modification time.
        if (fs::is_regular_file (status) && fs::file_size (entry.path()) > (64 << 20))
        {
            // A sparse input of gigabytes, by its size and time.
            content = "size " + std::to_string (fs::file_size (entry.path())) + ", written "
                + std::to_string (fs::last_write_time (entry.path()).time_since_epoch().count());
        }
        else if (fs::is_regular_file (status))
        {
            juce::MemoryBlock bytes;
            juce::File (entry.path().string()).loadFileAsData (bytes);
            content.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
        }
        else
        {
            // A link is recorded by where it points, and a FIFO, device or folder by the number of
            // its file type.
            content = fs::is_symlink (status) ? "link to " + fs::read_symlink (entry.path()).string()
                                              : "type " + std::to_string ((int) status.type());
        }
    }

    return entries;
}

// The entries added, removed or changed between two snapshots; empty when none.
juce::String changes (const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    juce::StringArray changed;

    // Both maps are sorted by path, so the list reads in path order: additions and changes first,
    // then removals.
    for (auto& [path, content] : after)
        if (auto found = before.find (path); found == before.end())
            changed.add ("added " + path);
        else if (found->second != content)
            changed.add ("changed " + path);

    for (auto& entry : before)
        if (after.count (entry.first) == 0)
            changed.add ("removed " + entry.first);

    return changed.joinIntoString (", ");
}

// The header fields of a small stereo file, written out as the bytes of a WAV
// or an AIFF file with any of them set apart from what the file holds.
struct CraftedFile
{
    // Defaults describe 100 frames of 16-bit stereo PCM: 400 bytes of data, all present.
    juce::uint16 channels = 2;
    juce::uint16 bits = 16;
    juce::uint32 sampleRate = 44100; // WAV only; AIFF files are at 44100 Hz
    juce::uint32 fmtSize = 16;       // WAV
    juce::uint32 frames = 100;       // AIFF
    juce::uint32 dataSize = 400;     // declared by the data (WAV) or SSND (AIFF) chunk
    // The count of zero bytes actually written after the data chunk's header. It is independent of
    // dataSize, so a header can promise more audio than follows it.
    juce::uint32 dataFollowing = 400;
    const char* chunkBeforeData = nullptr;  // an empty chunk of this ID...
    juce::uint32 chunkBeforeDataSize = 0;   // ...that declares this size
    juce::MemoryBlock wholeChunkBeforeData; // or these bytes
    juce::uint32 declaredSize = 0;          // of the RIFF or FORM (0: the real one)
    juce::uint16 rateExponent = 0x400e;     // AIFF; with the mantissa 0xac44..., 44100 Hz
    bool soundBeforeCommon = false;         // AIFF: SSND ahead of COMM
    const char* compression = nullptr;      // AIFF: an AIFF-C of this compression type
    size_t cutAt = 0;                       // keep only this many bytes (0: all)

    // Writes "RIFF", the size, "WAVE", a PCM fmt chunk and the data chunk. The fmt body is the
    // standard 16 bytes whatever fmtSize declares, so a larger fmtSize sends a reader past the end
    // of the chunk.
    juce::MemoryBlock wav() const
    {
        juce::MemoryOutputStream body;
        body.write ("WAVEfmt ", 8);
        body.writeInt ((int) fmtSize);
        body.writeShort (1);
        body.writeShort ((short) channels);
        body.writeInt ((int) sampleRate);
        // Byte rate and block align are derived from the fields: 44100 Hz, 2 channels and 16 bits
        // give 176400 and 4.
        body.writeInt ((int) (sampleRate * channels * bits / 8));
        body.writeShort ((short) (channels * bits / 8));
        body.writeShort ((short) bits);
        writeDataChunk (body, "data", dataSize, false);
        return file ("RIFF", body, false);
    }

    juce::MemoryBlock aiff() const
    {
        // The sample rate as an 80-bit extended float. rateExponent fills the first two bytes, and
        // the mantissa bytes after it are fixed.
        const unsigned char rate[10] = {
            (unsigned char) (rateExponent >> 8), (unsigned char) rateExponent, 0xac, 0x44, 0, 0, 0, 0, 0, 0
        };
        juce::MemoryOutputStream common, sound, body;
        common.write ("COMM", 4);
        // The COMM body is 2 + 4 + 2 + 10 = 18 bytes, and 24 in AIFF-C with the 4-byte compression
        // type and the 2 bytes of empty name.
        common.writeIntBigEndian (compression != nullptr ? 24 : 18);
        common.writeShortBigEndian ((short) channels);
        common.writeIntBigEndian ((int) frames);
        common.writeShortBigEndian ((short) bits);
        common.write (rate, sizeof (rate));

        if (compression != nullptr)
        {
            common.write (compression, 4);
            common.writeShort (0); // an empty name, with its pad byte
        }

        // SSND's declared size counts its 8 bytes of offset and block size, hence dataSize + 8.
        writeDataChunk (sound, "SSND", dataSize + 8, true);
        body.write (compression != nullptr ? "AIFC" : "AIFF", 4);
        // The two chunks are written in either order. soundBeforeCommon puts the audio ahead of
        // the format.
        body << (soundBeforeCommon ? sound : common).getMemoryBlock()
             << (soundBeforeCommon ? common : sound).getMemoryBlock();
        return file ("FORM", body, true);
    }

private:
    // Writes the optional empty chunk with its declared size, any whole chunk bytes, the data
    // chunk's ID and declared size, and then dataFollowing zero bytes. Declared sizes never depend
    // on the bytes written. bigEndian picks AIFF byte order and adds SSND's 8 extra bytes.
    void writeDataChunk (juce::MemoryOutputStream& body, const char* id, juce::uint32 size, bool bigEndian) const
    {
        if (chunkBeforeData != nullptr)
        {
            body.write (chunkBeforeData, 4);
            bigEndian ? body.writeIntBigEndian ((int) chunkBeforeDataSize) : body.writeInt ((int) chunkBeforeDataSize);
        }

        body << wholeChunkBeforeData;

        body.write (id, 4);
        bigEndian ? body.writeIntBigEndian ((int) size) : body.writeInt ((int) size);

        if (bigEndian)
            body.writeRepeatedByte (0, 8); // SSND's offset and block size

        body.writeRepeatedByte (0, dataFollowing);
    }

    juce::MemoryBlock file (const char* id, const juce::MemoryOutputStream& body, bool bigEndian) const
    {
        juce::MemoryOutputStream bytes;
        // declaredSize overrides the true body length when set, which is how sizes of 0xFFFFFFFF
        // are written.
        const auto size = declaredSize != 0 ? declaredSize : (juce::uint32) body.getDataSize();
        bytes.write (id, 4);
        bigEndian ? bytes.writeIntBigEndian ((int) size) : bytes.writeInt ((int) size);
        bytes << body.getMemoryBlock();
        auto block = bytes.getMemoryBlock();

        // cutAt cuts the finished file. In AIFF, 31 keeps FORM, its size and "AIFF" (12 bytes),
        // COMM's ID and size (8 bytes), the 8 bytes of channels, frames and bits, and 3 bytes of
        // the rate.
        if (cutAt > 0)
            block.setSize (cutAt);

        return block;
    }
};

// A LIST/INFO item whose size, 0xFFFFFFF7, is -8 once padded: libsndfile
// steps back onto the item and reads it again for ever.
juce::MemoryBlock endlessInfoItem()
{
    juce::MemoryOutputStream list;
    list.write ("LIST", 4);
    // The LIST size of 22 is "INFO" (4), the item ID (4), the item size (4) and the 10 bytes of
    // text.
    list.writeInt (22);
    list.write ("INFOIu\0M", 8);
    list.writeInt ((int) 0xfffffff7);
    // Nine characters and the terminating zero, which the write includes.
    list.write ("odd title", 10);
    return list.getMemoryBlock();
}

// Writes a buffer through libsndfile in one of its formats, optionally with
// a title (LIST/INFO in WAV) and broadcast information (bext).
void writeFile (const juce::File& file, int format, const juce::AudioBuffer<float>& buffer, int rate,
                bool withMetadata = false)
{
    // Removed first, so libsndfile writes a fresh file.
    file.deleteFile();
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = buffer.getNumChannels();
    info.format = format;
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    // An ASSERT in a void helper returns from the helper only, and the calling test goes on.
    ASSERT_NE (sound, nullptr) << sf_strerror (nullptr);

    if (withMetadata)
    {
        SF_BROADCAST_INFO broadcast = {};
        std::strcpy (broadcast.description, "a take");
        ASSERT_EQ (sf_command (sound, SFC_SET_BROADCAST_INFO, &broadcast, sizeof (broadcast)), SF_TRUE);
        // A title of odd length makes libsndfile write a pad byte after it.
        ASSERT_EQ (sf_set_string (sound, SF_STR_TITLE, "odd-length title"), 0);
    }

    // libsndfile takes frames interleaved: the left and right sample of each frame, then the next
    // frame.
    std::vector<float> interleaved;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            interleaved.push_back (buffer.getSample (channel, i));

    EXPECT_EQ (sf_writef_float (sound, interleaved.data(), buffer.getNumSamples()), buffer.getNumSamples());
    EXPECT_EQ (sf_close (sound), 0);
}

// What libsndfile finds in a file (all 0 when it cannot read it), and its
// samples when asked.
SF_INFO readAudio (const juce::File& file, juce::AudioBuffer<float>* samples = nullptr)
{
    SF_INFO info = {};
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    // An unreadable file gives an all-zero SF_INFO, so format, frames and rate compare as 0.
    if (sound == nullptr)
        return {};

    // Samples are filled in only for stereo files. Other files leave the buffer as passed.
    if (samples != nullptr && info.channels == 2)
    {
        std::vector<float> interleaved ((size_t) info.frames * 2);
        // The buffer is sized to the frames actually read, which can be fewer than the header
        // declares.
        samples->setSize (2, (int) sf_readf_float (sound, interleaved.data(), info.frames));

        for (int i = 0; i < samples->getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                samples->setSample (channel, i, interleaved[(size_t) (2 * i + channel)]);
    }

    sf_close (sound);
    return info;
}

class RenderCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name of its own: cases run at once in separate processes.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmorin-render-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        outputs = folder.getChildFile ("out");
        ASSERT_TRUE (outputs.createDirectory());
    }

    // Removes the test's whole folder, including any output left inside it.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File stereoWav (double rate = 44100.0, int numSamples = 22050, int bits = 32)
    {
        // The name holds only the bit depth, so a second call with the same depth writes over the
        // first file.
        const auto file = folder.getChildFile ("stereo" + juce::String (bits) + ".wav");
        EXPECT_TRUE (TestSignal::writeWav (file, TestSignal::make (rate, numSamples), rate, bits).wasOk());
        return file;
    }

    // Silence at 48 kHz, 16 bits, made at once as a header and a sparse file.
    juce::File longSilence (juce::uint32 seconds) { return sparseSilence ("long.wav", 48000 * seconds); }

    // Stereo 16-bit silence as a header and a sparse file: a WAV at 48 kHz,
    // or an AIFF (at 44.1 kHz) when the name ends in .aiff.
    juce::File sparseSilence (const char* name, juce::uint32 frames)
    {
        // dataFollowing 0 writes the header alone. truncate then extends the file with a hole up
        // to header + frames × 4 bytes (two channels of two bytes), which reads as zeros without
        // using the disk. For example, 750,000,000 frames add 3,000,000,000 bytes.
        CraftedFile silence;
        // The rate is used only by the WAV header; the AIFF header always gives 44100 Hz.
        silence.sampleRate = 48000;
        silence.frames = frames;
        silence.dataSize = frames * 4;
        silence.dataFollowing = 0;
        const auto input = folder.getChildFile (name);
        const auto header = input.hasFileExtension ("aiff") ? silence.aiff() : silence.wav();
        EXPECT_TRUE (input.replaceWithData (header.getData(), header.getSize()));
        EXPECT_EQ (::truncate (input.getFullPathName().toRawUTF8(), (off_t) (header.getSize() + silence.dataSize)), 0);
        return input;
    }

    // The temporary file beside `output` once it is being written, a
    // megabyte in; a file that does not exist after a minute.
    juce::File waitForTemporaryFile (const juce::File& output)
    {
        juce::File found;
        // Looks only in the output's own folder, not below it. A match needs the tool's
        // temporary-file prefix and more than 1 MiB, which shows the audio is being written.
        const auto writing = [&]
        {
            for (auto& file : output.getParentDirectory().findChildFiles (juce::File::findFiles, false))
                if (file.getFileName().startsWith (".velmorin-render-") && file.getSize() > (1 << 20))
                    found = file;

            return found.exists();
        };

        // When nothing turns up within 60 s, found stays an empty File whose exists() is false,
        // and the callers test that.
        waitUntil (writing, 60000);
        return found;
    }

    juce::File folder;
    juce::File outputs;
};
} // namespace

TEST_F (RenderCommand, RendersLikeTheInProcessProcessorWithTheSameSettingsAndBlocks)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 300; // the last of the 74 blocks is shorter
    const auto input = stereoWav (rate, 22050);
    const auto output = outputs.getChildFile ("rendered.wav");

    const juce::StringArray settings { "parGain=-6",  "parStereoWidth=90", "parLoudType=2",
                                       "parActive=1", "parAir=0.3",        "parBass=0.4" };
    // --block 300 splits the 22050 samples into 73 blocks of 300 and one of 150.
    auto args = juce::StringArray (input.getFullPathName(), output.getFullPathName(), "--block", "300");
    args.addArray (settings);

    const auto run = runRender (args);
    ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");

    // The same file through the stand-in in this process.
    const auto registration = HostRegistration::registerPlugin();
    HostStandIn host;
    ASSERT_TRUE (host.instantiate());
    ASSERT_TRUE (host.initialise (rate, blockSize));

    for (auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false);
        // A setting whose ID matches no parameter is skipped here; the tool refuses such IDs.
        for (auto& parameter : registration.parameters)
            if (parameter.id == id)
                host.setParameterNormalised (id,
                                             parameter.range.convertTo0to1 (
                                                 setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
    }

    // The same signal is made again and processed in place with the tool's block boundaries, so
    // state kept from block to block sees the same splits.
    auto expected = TestSignal::make (rate, 22050);
    float peaks[2] = {};

    for (int start = 0; start < expected.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, expected.getNumSamples() - start);
        // This buffer refers to expected's channel data from start onwards, so processing writes
        // its result straight into expected.
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, length);
        juce::MidiBuffer midi;
        ASSERT_TRUE (host.processBlock (block, midi, false));

        for (int channel = 0; channel < 2; ++channel)
            peaks[channel] = juce::jmax (peaks[channel], block.getMagnitude (channel, 0, length));
    }

    juce::AudioBuffer<float> rendered;
    const auto info = readAudio (output, &rendered);
    // A 32-bit float input gives a 32-bit float WAV when no --bits is given.
    EXPECT_EQ (info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ (info.samplerate, (int) rate);
    ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (channel, i), expected.getSample (channel, i)) << channel << ", " << i;

    // The report holds exactly three lines: the output's format and length (22050 / 44100 = 0.50
    // s), then each channel's peak in dBFS with two decimals, taken from the in-process peaks.
    EXPECT_EQ (
        run.lines,
        juce::StringArray ("Wrote " + output.getFullPathName() + " (WAV, 44100 Hz, 32 bit float, 0.50 s)",
                           "Peak left:  " + juce::String (juce::Decibels::gainToDecibels (peaks[0]), 2) + " dBFS",
                           "Peak right: " + juce::String (juce::Decibels::gainToDecibels (peaks[1]), 2) + " dBFS"));
    // Only the output is left in out, with no temporary file beside it.
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, ReadsEveryOrdinaryFileWholeAndWritesItsFormatUnlessAnEncodingIsChosen)
{
    const auto signal = TestSignal::make (48000.0, 4800);
    const auto made = [&] (const char* name, int format, bool withMetadata = false)
    {
        const auto file = folder.getChildFile (name);
        writeFile (file, format, signal, 48000, withMetadata);
        return file;
    };
    const auto crafted = [&] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };

    // As a program writing to a pipe leaves them: no sizes known.
    CraftedFile piped;
    // RIFF and data sizes of 0xFFFFFFFF, as a writer that cannot seek back leaves them. The tool
    // must read to the file's end, which here is 100 frames.
    piped.declaredSize = 0xffffffff;
    piped.dataSize = 0xffffffff;
    CraftedFile soundFirst;
    soundFirst.soundBeforeCommon = true;
    CraftedFile oddChunk;
    oddChunk.wholeChunkBeforeData.append ("junk\x03\0\0\0abc\0", 12); // three bytes and the pad byte
    CraftedFile emptyChunk;
    // An empty chunk with the ID "junk" ahead of the data chunk.
    emptyChunk.chunkBeforeData = "junk";
    CraftedFile negativeFrames; // the SSND chunk's size counts
    negativeFrames.frames = 0xffffffff;
    CraftedFile oneMegahertz;
    // 1 MHz is the top of the range the tool accepts, as the 2 MHz error case shows.
    oneMegahertz.sampleRate = 1000000;

    // A file cut short at rest keeps `frames` of its 4800 24-bit frames.
    const auto cutShort = [&] (const char* name, int format, int frames)
    {
        const auto file = made (name, format);
        // Each 24-bit stereo frame is 6 bytes, so (4800 − frames) × 6 bytes come off the end. For
        // 1000 frames that is 22,800 bytes.
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (file.getSize() - (4800 - frames) * 6)), 0);
        return file;
    };
    const auto cut = "holds 1000 of the 4800 frames its header declares; those it holds are rendered";

    // A single 24-bit AIFF serves three cases: kept as it is, made 8-bit and made float.
    const auto aiff24 = made ("input.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24);

    struct Case
    {
        juce::File input;
        std::string output;
        const char* bits;
        int format; // what libsndfile reads in the output
        int frames;
        int rate;
        const char* warning = nullptr; // after the input's name
    };

    // Without --bits the output keeps the input's container and encoding. With --bits, 8 gives
    // signed 8-bit PCM and 32 gives float. Frames and rate follow what each input really holds, so
    // the crafted files give 100 frames at their header's rate.
    const Case cases[] = {
        { stereoWav (48000.0, 4800, 16), "same.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4800, 48000 },
        { aiff24, "same.aiff", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 4800, 48000 },
        { stereoWav (48000.0, 4800, 32), "chosen.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4800, 48000 },
        { aiff24, "chosen.aif", "8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 4800, 48000 },
        { aiff24, "float.aiff", "32", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 4800, 48000 },
        { stereoWav (48000.0, 4800, 24), "float.wav", "32", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4800, 48000 },
        { made ("int32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32), "int32.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_32,
          4800, 48000 },
        { made ("int32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32), "int32.aiff", nullptr,
          SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 4800, 48000 },
        { made ("float.aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT), "float.aifc", nullptr,
          SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 4800, 48000 },
        { made ("double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE), "double.wav", nullptr,
          SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 4800, 48000 },
        { made ("extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24), "extensible.wav", nullptr,
          SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 4800, 48000 },
        { made ("rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24), "rf64.wav", nullptr, SF_FORMAT_RF64 | SF_FORMAT_PCM_24,
          4800, 48000 },
        { made ("tagged.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true), "tagged.wav", nullptr,
          SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4800, 48000 },
        { crafted ("piped.wav", piped.wav()), "piped.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100, 44100 },
        { crafted ("sound-first.aiff", soundFirst.aiff()), "sound-first.aiff", nullptr,
          SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 100, 44100 },
        { crafted ("odd-chunk.wav", oddChunk.wav()), "odd-chunk.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100,
          44100 },
        { crafted ("empty-chunk.wav", emptyChunk.wav()), "empty-chunk.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
          100, 44100 },
        { crafted ("negative-frames.aiff", negativeFrames.aiff()), "negative-frames.aiff", nullptr,
          SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 100, 44100 },
        { crafted ("1-mhz.wav", oneMegahertz.wav()), "1-mhz.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100,
          1000000 },
        // The longest name a folder takes leaves room for the temporary file.
        { stereoWav (48000.0, 4800, 16), std::string (251, 'n') + ".wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
          4800, 48000 },
        { cutShort ("cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1000), "cut.wav", nullptr,
          SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1000, 48000, cut },
        { cutShort ("cut-rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 1000), "cut-rf64.wav", nullptr,
          SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 1000, 48000, cut },
        { cutShort ("cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1000), "cut.aiff", nullptr,
          SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1000, 48000, cut },
    };

    for (auto& c : cases)
    {
        // Output names are plain file names. One of them is 251 characters plus ".wav", which is
        // 255, the longest name a folder takes.
        const auto output = outputs.getChildFile (c.output.c_str());
        juce::StringArray args (c.input.getFullPathName(), output.getFullPathName());

        // --bits is added only for rows that choose an encoding.
        if (c.bits != nullptr)
            args.addArray (juce::StringArray ("--bits", c.bits));

        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << c.output << ": " << run.lines.joinIntoString ("\n");

        // A warning for a file cut short, and for no other.
        juce::StringArray warnings;

        // Progress and report lines are ignored; only lines with the warning prefix are compared.
        for (auto& line : run.lines)
            if (line.startsWith ("velmorin-render: warning: "))
                warnings.add (line);

        EXPECT_EQ (warnings,
                   c.warning == nullptr
                       ? juce::StringArray()
                       : juce::StringArray ("velmorin-render: warning: " + c.input.getFullPathName() + " " + c.warning))
            << c.output;

        const auto info = readAudio (output);
        // The endianness bits are masked out, so a file in either byte order matches the expected
        // format.
        EXPECT_EQ (info.format & ~SF_FORMAT_ENDMASK, c.format) << c.output;
        EXPECT_EQ (info.frames, c.frames) << c.output;
        EXPECT_EQ (info.samplerate, c.rate) << c.output;
        EXPECT_EQ (info.channels, 2) << c.output;
    }
}

TEST_F (RenderCommand, RefusesBadInputWithOneLineAnExitStatusAndNoOutputFile)
{
    const auto input = stereoWav();
    const auto text = folder.getChildFile ("notes.wav");
    // Text and an empty file, both named .wav, which the tool must refuse by their content.
    text.replaceWithText ("not audio\n");
    const auto empty = folder.getChildFile ("empty.wav");
    empty.create();

    const auto mono = folder.getChildFile ("mono.wav");
    // Only the channel count of these buffers matters: one and six channels, refused before any
    // sample is read.
    writeFile (mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, juce::AudioBuffer<float> (1, 100), 44100);
    const auto sixChannels = folder.getChildFile ("six.wav");
    writeFile (sixChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, juce::AudioBuffer<float> (6, 100), 44100);
    const auto flac = folder.getChildFile ("input.flac");
    // FLAC is a container libsndfile reads but the tool refuses.
    writeFile (flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, TestSignal::make (44100.0, 100), 44100);

    // Damaged headers, each a few bytes.
    const auto crafted = [this] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file.getFullPathName();
    };

    CraftedFile headerOnly, hugeFmt, hugeChunk, endlessInfo, manyChannels, noRate, fastRate, hugeRate, cutInRate,
        littleEndian8Bit;
    // 17640 bytes are 4410 frames of 16-bit stereo, and none of them is in the file.
    headerOnly.dataSize = 17640; // 0.1 s
    headerOnly.dataFollowing = 0;
    // An fmt chunk that declares about 2 GiB in a file of a few dozen bytes.
    hugeFmt.fmtSize = 0x7ffffff0;
    hugeChunk.chunkBeforeData = "LIST";
    hugeChunk.chunkBeforeDataSize = 0xfffffff0;
    endlessInfo.wholeChunkBeforeData = endlessInfoItem();
    // 65535 channels of one byte each in a single frame.
    manyChannels.channels = 65535;
    manyChannels.bits = 8;
    noRate.sampleRate = 0;
    fastRate.sampleRate = 2000000;
    hugeRate.rateExponent = 0x3fff + 200;  // about 2^200 Hz
    cutInRate.cutAt = 31;                  // three of the rate's ten bytes
    littleEndian8Bit.compression = "sowt"; // libsndfile reads it, but writes no such AIFF
    littleEndian8Bit.bits = 8;
    // 200 bytes of 8-bit stereo are 100 frames, all present.
    littleEndian8Bit.dataSize = littleEndian8Bit.dataFollowing = 200;

    const auto headerOnlyWav = crafted ("header-only.wav", headerOnly.wav());
    const auto hugeFmtWav = crafted ("huge-fmt.wav", hugeFmt.wav());
    const auto hugeChunkWav = crafted ("huge-chunk.wav", hugeChunk.wav());
    const auto endlessInfoWav = crafted ("endless-info.wav", endlessInfo.wav());
    const auto manyChannelsWav = crafted ("many-channels.wav", manyChannels.wav());
    const auto noRateWav = crafted ("no-rate.wav", noRate.wav());
    const auto fastRateWav = crafted ("fast-rate.wav", fastRate.wav());
    const auto hugeRateAiff = crafted ("huge-rate.aiff", hugeRate.aiff());
    const auto cutInRateAiff = crafted ("cut-in-rate.aiff", cutInRate.aiff());
    const auto littleEndian8BitAiff = crafted ("8-bit-sowt.aifc", littleEndian8Bit.aiff());

    // 750,000,000 frames of 16 bits (3 GB, sparse): 4.2 GiB in 24 bits.
    const auto hugeAiff = sparseSilence ("huge.aiff", 750000000).getFullPathName();

    // Ten seconds whose reading fails with EIO a hundred thousand frames in.
    const auto readFailing = stereoWav (48000.0, 480000, 24).getFullPathName();
    // The preloaded library fails reads from the given byte offset on. 44 header bytes plus 100000
    // frames × 6 bytes leaves exactly 100000 frames readable, as the expected message says.
    const juce::StringArray failingReads { "LD_PRELOAD=" VELMORIN_FAIL_READS_FROM_PATH,
                                           "VELMORIN_FAIL_READS_FROM=" + juce::String (44 + 6 * 100000) };

    const auto in = input.getFullPathName();
    const auto out = outputs.getChildFile ("out.wav").getFullPathName();
    const auto outAiff = outputs.getChildFile ("out.aiff").getFullPathName();

    // Other names for the input, and outputs that are no plain files. They
    // stand beside the input, where the temporary file would be made.
    const auto symbolicLink = folder.getChildFile ("link.wav");
    ASSERT_TRUE (input.createSymbolicLink (symbolicLink, false));
    const auto hardLink = folder.getChildFile ("hard.wav");
    // A hard link is a second name for the same file, and the tool must see it as the input.
    ASSERT_EQ (::link (in.toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // Names the input through a path that goes into out and back up.
    const auto throughParent = juce::File (outputs.getFullPathName() + "/../" + input.getFileName()).getFullPathName();
    const auto fifo = folder.getChildFile ("fifo.wav").getFullPathName();
    // A FIFO as output: opening it for writing would block until some reader appears.
    ASSERT_EQ (::mkfifo (fifo.toRawUTF8(), 0600), 0);
    const auto linkToFifo = folder.getChildFile ("link-to-fifo.wav");
    ASSERT_TRUE (juce::File (fifo).createSymbolicLink (linkToFifo, false));

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        juce::String message;
        bool underMemcheck = false;
        juce::StringArray environment = {}; // with a library preloaded that makes something fail
    };

    // Status 1 for a file that cannot be read or written, and 2 for an argument or setting in
    // error. Messages are matched as prefixes, so those ending in ": " leave open the reason given
    // by the system or libsndfile. The cases marked true run under memcheck, and the last two
    // preload a library that makes a read fail or the header check crash.
    std::vector<Case> cases = {
        { "missing input",
          { folder.getChildFile ("missing.wav").getFullPathName(), out },
          1,
          "cannot find input file " + folder.getChildFile ("missing.wav").getFullPathName() },
        { "input is a folder",
          { folder.getFullPathName(), out },
          1,
          folder.getFullPathName() + " is a folder, not an audio file" },
        { "input is text",
          { text.getFullPathName(), out },
          1,
          text.getFullPathName() + " cannot be read: Format not recognised" },
        { "input is empty", { empty.getFullPathName(), out }, 1, empty.getFullPathName() + " cannot be read: " },
        { "input in another container",
          { flac.getFullPathName(), out },
          1,
          flac.getFullPathName() + " is FLAC (Free Lossless Audio Codec), not a WAV or AIFF file" },
        { "mono input",
          { mono.getFullPathName(), out },
          1,
          mono.getFullPathName() + " has 1 channel; it must be stereo" },
        { "six-channel input",
          { sixChannels.getFullPathName(), out },
          1,
          sixChannels.getFullPathName() + " has 6 channels; it must be stereo" },
        { "unknown ID",
          { in, out, "parVolume=1" },
          2,
          "unknown parameter ID 'parVolume' (known: parGain, parStereoWidth, parLoudType, parActive, parAir, parBass)" },
        { "ID in other case",
          { in, out, "pargain=1" },
          2,
          "unknown parameter ID 'pargain' (known: parGain, parStereoWidth, parLoudType, parActive, parAir, parBass)" },
        { "setting without a value", { in, out, "parGain" }, 2, "expected a parameter setting ID=VALUE, not 'parGain'" },
        { "value not a number", { in, out, "parGain=loud" }, 2, "value of parGain is not a number: 'loud'" },
        { "value with trailing text", { in, out, "parGain=3dB" }, 2, "value of parGain is not a number: '3dB'" },
        { "empty value", { in, out, "parBass=" }, 2, "value of parBass is not a number: ''" },
        { "infinite value", { in, out, "parAir=inf" }, 2, "value of parAir is not a number: 'inf'" },
        { "value above the range", { in, out, "parGain=12.5" }, 2, "parGain must be from -100 to 12 dB, not 12.5" },
        { "value below the range",
          { in, out, "parStereoWidth=-1" },
          2,
          "parStereoWidth must be from 0 to 100 %, not -1" },
        { "loud type between steps",
          { in, out, "parLoudType=2.5" },
          2,
          "parLoudType must be a whole number from 1 to 5, not 2.5" },
        { "setting given twice", { in, out, "parAir=0.1", "parAir=0.2" }, 2, "parameter parAir is given twice" },
        { "output folder missing",
          { in, folder.getChildFile ("nowhere/out.wav").getFullPathName() },
          1,
          "cannot write " + folder.getChildFile ("nowhere/out.wav").getFullPathName() + ": folder "
              + folder.getChildFile ("nowhere").getFullPathName() + " does not exist" },
        { "output is a folder",
          { in, outputs.getFullPathName() },
          1,
          "cannot write " + outputs.getFullPathName() + ": it is a folder" },
        { "output where no file can be made",
          { in, "/proc/velmorin-out.wav" },
          1,
          "cannot write /proc/velmorin-out.wav: " },
        { "output named for another format",
          { in, outputs.getChildFile ("out.aiff").getFullPathName() },
          2,
          "output out.aiff is named for AIFF, but the output is written as WAV like the input; name it out.wav" },
        { "bit depth nobody writes", { in, out, "--bits=12" }, 2, "bit depth must be 8, 16, 24 or 32, not '12'" },
        { "block size zero",
          { in, out, "--block", "0" },
          2,
          "block size must be a whole number from 1 to 65536, not '0'" },
        { "block size negative",
          { in, out, "--block=-64" },
          2,
          "block size must be a whole number from 1 to 65536, not '-64'" },
        { "block size not whole",
          { in, out, "--block=1.5" },
          2,
          "block size must be a whole number from 1 to 65536, not '1.5'" },
        { "block size too large",
          { in, out, "--block=65537" },
          2,
          "block size must be a whole number from 1 to 65536, not '65537'" },
        { "block size not a number",
          { in, out, "--block=big" },
          2,
          "block size must be a whole number from 1 to 65536, not 'big'" },
        { "block size missing", { in, out, "--block" }, 2, "option --block needs a value" },
        { "unknown option", { in, out, "--gain=3" }, 2, "unknown option --gain (see --help)" },
        { "no output", { in }, 2, "expected an input file and an output file (see --help)" },
        { "output is the input", { in, in }, 1, "cannot write " + in + ": it is the input file " + in },
        { "output is a symbolic link to the input",
          { in, symbolicLink.getFullPathName() },
          1,
          "cannot write " + symbolicLink.getFullPathName() + ": it is the input file " + in },
        { "output is a hard link to the input",
          { in, hardLink.getFullPathName() },
          1,
          "cannot write " + hardLink.getFullPathName() + ": it is the input file " + in },
        { "output is the input through ..",
          { in, throughParent },
          1,
          "cannot write " + throughParent + ": it is the input file " + in },
        { "output is a FIFO", { in, fifo }, 1, "cannot write " + fifo + ": it is a FIFO, not a regular file" },
        { "header-only WAV", { headerOnlyWav, out }, 1, headerOnlyWav + " holds no audio frames", true },
        { "fmt chunk of 0x7FFFFFF0 bytes", { hugeFmtWav, out }, 1, hugeFmtWav + " cannot be read: ", true },
        { "chunk of 0xFFFFFFF0 bytes", { hugeChunkWav, out }, 1, hugeChunkWav + " cannot be read: ", true },
        { "INFO item that sends the reader back onto itself",
          { endlessInfoWav, out },
          1,
          endlessInfoWav + " cannot be read: the reader did not get through its header within 2 seconds" },
        { "65535 channels", { manyChannelsWav, out }, 1, manyChannelsWav + " cannot be read: ", true },
        { "sample rate 0", { noRateWav, out }, 1, noRateWav + " cannot be read: ", true },
        { "sample rate 2 MHz",
          { fastRateWav, out },
          1,
          fastRateWav + " has a sample rate of 2000000 Hz; it must be from 1 Hz to 1 MHz",
          true },
        { "AIFF at 2^200 Hz",
          { hugeRateAiff, outputs.getChildFile ("out.aiff").getFullPathName() },
          1,
          hugeRateAiff + " has a sample rate of ",
          true },
        { "AIFF cut inside its sample rate",
          { cutInRateAiff, outputs.getChildFile ("out.aiff").getFullPathName() },
          1,
          cutInRateAiff + " cannot be read: ",
          true },
        { "output is a symbolic link to a FIFO",
          { in, linkToFifo.getFullPathName() },
          1,
          "cannot write " + linkToFifo.getFullPathName() + ": it is a FIFO, not a regular file" },
        { "encoding that cannot be written like the input",
          { littleEndian8BitAiff, outAiff },
          2,
          "cannot write " + outAiff
              + ": AIFF cannot be written in 8 bit like the input; choose an encoding with --bits" },
        { "AIFF output past 4 GiB",
          { hugeAiff, outAiff, "--bits", "24" },
          2,
          "cannot write " + outAiff
              + ": AIFF holds at most 4 GiB, and 750000000 frames in 24 bit take 4.2 GiB; choose a smaller encoding "
                "with --bits, or give a WAV input (written as RF64 past 4 GiB)" },
        { "a read that fails",
          { readFailing, out },
          1,
          readFailing + " ended after 100000 of 480000 frames: Input/output error",
          false,
          failingReads },
        { "the header check's reader crashes",
          { in, out },
          1,
          in + " cannot be read: the reader failed on its header (signal 11)",
          false,
          { "LD_PRELOAD=" VELMORIN_CRASH_HEADER_PROBE_PATH } },
    };

    // A character device where the test may make one (as root, outside some containers).
    const auto device = folder.getChildFile ("device.wav").getFullPathName();

    // mknod needs privilege. Where it fails the case is left out with a note instead of failing
    // the test.
    if (::mknod (device.toRawUTF8(), S_IFCHR | 0600, makedev (1, 3)) == 0) // what /dev/null is
        cases.push_back ({ "output is a character device",
                           { in, device },
                           1,
                           "cannot write " + device + ": it is a character device, not a regular file" });
    else
        std::cout << "[ NOTE     ] no character device can be made here (" << std::strerror (errno)
                  << "); the output-is-a-device case is left out" << std::endl;

    // No case may change, add or remove anything: not the input, not an existing output.
    const auto before = snapshot (folder);

    for (auto& c : cases)
    {
        // Every plain run goes through env so a case can add variables such as LD_PRELOAD.
        // Memcheck runs take the arguments with no added environment.
        auto command = juce::StringArray ("/usr/bin/env");
        command.addArray (c.environment);
        command.add (VELMORIN_RENDER_PATH);
        command.addArray (c.args);
        const auto run = c.underMemcheck ? runRenderUnderMemcheck (c.args) : runCommand (command);

        EXPECT_EQ (run.exitCode, c.exitCode) << c.what;
        // A second line would be a progress line or a report, which a refused run must not print.
        EXPECT_EQ (run.lines.size(), 1) << c.what << ":\n" << run.lines.joinIntoString ("\n");
        // For a run with no lines, JUCE's StringArray gives an empty string at index 0, so this
        // fails instead of crashing.
        EXPECT_TRUE (run.lines[0].startsWith ("velmorin-render: " + c.message)) << c.what << ": " << run.lines[0];
        // out must stay empty: neither an output nor a temporary file may be left.
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
        // The tool must not create a missing output folder.
        EXPECT_FALSE (folder.getChildFile ("nowhere").exists()) << c.what;
        EXPECT_EQ (changes (before, snapshot (folder)), "") << c.what;
    }
}

TEST_F (RenderCommand, AFailedRunLeavesAnExistingOutputAsItWas)
{
    const auto output = outputs.getChildFile ("kept.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier result"));

    // A missing input fails before anything is written.
    const auto run = runRender ({ folder.getChildFile ("missing.wav").getFullPathName(), output.getFullPathName() });

    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (output.loadFileAsString(), "an earlier result");
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, ReplacesAnExistingOutputOnlyWithOneWholeFile)
{
    const auto input = stereoWav (48000.0, 144000, 24); // 3 s
    const auto output = outputs.getChildFile ("kept.wav");
    writeFile (output, SF_FORMAT_WAV | SF_FORMAT_PCM_24, TestSignal::make (48000.0, 480000), 48000); // longer

    // Written in place, the new file would leave the old one's tail behind it.
    auto run = runRender ({ input.getFullPathName(), output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");

    juce::MemoryBlock rendered;
    ASSERT_TRUE (output.loadFileAsData (rendered));
    ASSERT_GT (rendered.getSize(), 44u);
    // The RIFF size at byte 4 plus its 8-byte header must equal the file size. The file therefore
    // holds one whole WAV, with none of the longer file's tail behind it.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (rendered.begin() + 4) + 8u, rendered.getSize());
    EXPECT_EQ (readAudio (output).frames, 144000);

    // With a file size limit just under the output's size, the last write
    // reaches the disk only in part: that is a failure with the system's
    // reason, and the earlier output stays as it was.
    const auto limitKiB = juce::String ((rendered.getSize() - 1) / 1024);
    // trap '' XFSZ makes the write past the limit fail with EFBIG instead of killing the process.
    // exec then replaces bash with the tool under the limit. With parGain=-6 the new audio differs
    // from the kept file, so the comparison below shows that the earlier output was not touched.
    run = runCommand ({ "/bin/bash", "-c", "trap '' XFSZ; ulimit -f " + limitKiB + " && exec \"$@\"", "bash",
                        VELMORIN_RENDER_PATH, input.getFullPathName(), output.getFullPathName(), "parGain=-6" });

    EXPECT_EQ (run.exitCode, 1);
    ASSERT_EQ (run.lines.size(), 1) << run.lines.joinIntoString ("\n");
    EXPECT_TRUE (
        run.lines[0].startsWith ("velmorin-render: cannot write " + output.getFullPathName() + ": File too large"))
        << run.lines[0];
    juce::MemoryBlock kept;
    ASSERT_TRUE (output.loadFileAsData (kept));
    // The output must still hold exactly the bytes of the first render.
    EXPECT_TRUE (kept == rendered);
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, AnInterruptedRenderLeavesNoProcessNoTemporaryFileAndTheOutputAsItWas)
{
    const auto writing = longSilence (600); // takes seconds to render
    CraftedFile endlessInfo;                // its header check spins until it is stopped
    endlessInfo.wholeChunkBeforeData = endlessInfoItem();
    const auto spinning = folder.getChildFile ("endless-info.wav");
    const auto spinningBytes = endlessInfo.wav();
    ASSERT_TRUE (spinning.replaceWithData (spinningBytes.getData(), spinningBytes.getSize()));

    const auto output = outputs.getChildFile ("kept.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier result"));

    struct Case
    {
        juce::File input;
        int signalNumber;
    };

    // The writing input gets the four signals the tool handles. The spinning input also gets
    // SIGALRM and SIGUSR1, and SIGKILL, which no handler can catch.
    const Case cases[] = {
        { writing, SIGINT },  { writing, SIGTERM }, { writing, SIGHUP },   { writing, SIGQUIT },  { spinning, SIGTERM },
        { spinning, SIGINT }, { spinning, SIGHUP }, { spinning, SIGALRM }, { spinning, SIGUSR1 }, { spinning, SIGKILL },
    };

    for (auto& c : cases)
    {
        const auto what = c.input.getFileName() + ", signal " + juce::String (c.signalNumber);
        // spawnRender sets the handled signals to their defaults in the tool first, so each run
        // starts the same whatever this process inherited.
        const auto pid = spawnRender ({ c.input.getFullPathName(), output.getFullPathName() });
        ASSERT_GT (pid, 0);
        pid_t child = 0;

        if (c.input == writing)
        {
            // For the writing input, the signal arrives only after the audio is under way in the
            // temporary file.
            EXPECT_TRUE (waitForTemporaryFile (output).exists()) << "no temporary file is being written";
        }
        else
        {
            // The child that checks the header, once it has let go of the
            // output that a reader of the render's output waits on.
            ASSERT_TRUE (waitUntil ([&] { return childrenOf (pid).size() == 1; }, 10000)) << what;
            // The wait above found exactly one child, and that one is the header check.
            child = childrenOf (pid).front();
            const auto descriptor = [&] (int fd)
            { return "/proc/" + std::to_string (child) + "/fd/" + std::to_string (fd); };
            // A file descriptor's /proc entry goes once the child closes it. When both are gone, a
            // reader of the tool's output does not wait for the child.
            EXPECT_TRUE (waitUntil (
                [&]
                {
                    return ! std::filesystem::exists (descriptor (STDOUT_FILENO))
                        && ! std::filesystem::exists (descriptor (STDERR_FILENO));
                },
                1000))
                << what << ": the child holds the render's output";
        }

        ASSERT_EQ (::kill (pid, c.signalNumber), 0);
        int status = 0;
        // waitpid reaps the tool, so its exit status can be read and no zombie stays.
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);

        if (c.signalNumber == SIGKILL)
        {
            // Nothing runs in the process any more: the kernel ends the child.
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << what;
            // The child may linger as a zombie until its new parent reaps it, and hasEnded counts
            // that as ended.
            EXPECT_TRUE (waitUntil ([&] { return hasEnded (child); }, 5000)) << what << ": the child runs on";
        }
        else
        {
            // A caught signal ends the tool with status 128 plus its number, 130 for SIGINT (2).
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 128 + c.signalNumber) << what << ": " << status;

            // Killed and reaped before the render ended.
            if (child != 0)
            {
                // Signal 0 only tests that the process exists. ESRCH means the child has ended and
                // been reaped.
                EXPECT_TRUE (::kill (child, 0) != 0 && errno == ESRCH) << what << ": the child outlived the render";
            }
        }

        EXPECT_EQ (output.loadFileAsString(), "an earlier result") << what;
        // The temporary file is gone, and only the kept output remains in out.
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << what;
    }
}

TEST_F (RenderCommand, ASymbolicLinkAsOutputIsFollowedToTheFileItNamesAndStaysALink)
{
    const auto input = stereoWav (48000.0, 4800, 16);
    const auto targets = folder.getChildFile ("targets");
    ASSERT_TRUE (targets.createDirectory());
    const auto existing = targets.getChildFile ("existing.wav");
    ASSERT_TRUE (existing.replaceWithText ("an earlier result"));

    // Relative links, read from the folder the link is in.
    const auto link = [&] (const char* name, const char* to)
    {
        const auto file = outputs.getChildFile (name);
        EXPECT_EQ (::symlink (to, file.getFullPathName().toRawUTF8()), 0);
        return file;
    };

    struct Case
    {
        juce::File output;  // as given
        juce::File written; // the file the audio goes to
        bool throughStdout; // given as /dev/stdout with the standard output redirected to `output`
    };

    // The array is built in order, so to-link.wav is made after dangling.wav, which it names. It
    // reaches new.wav through two links.
    const Case cases[] = {
        { link ("to-existing.wav", "../targets/existing.wav"), existing, false },
        { link ("dangling.wav", "../targets/new.wav"), targets.getChildFile ("new.wav"), false },
        { link ("to-link.wav", "dangling.wav"), targets.getChildFile ("new.wav"), false },
        { targets.getChildFile ("redirected.wav"), targets.getChildFile ("redirected.wav"), true },
    };

    for (auto& c : cases)
    {
        // Snapshotting out before the run shows that every link keeps its target and stays a link.
        const auto before = snapshot (outputs);
        const auto run = c.throughStdout
            ? runCommand ({ "/bin/bash", "-c", "\"$0\" \"$1\" /dev/stdout > \"$2\"", VELMORIN_RENDER_PATH,
                            input.getFullPathName(), c.output.getFullPathName() })
            : runRender ({ input.getFullPathName(), c.output.getFullPathName() });

        EXPECT_EQ (run.exitCode, 0) << c.output.getFileName() << ": " << run.lines.joinIntoString ("\n");
        EXPECT_EQ (readAudio (c.written).frames, 4800) << c.output.getFileName();
        EXPECT_EQ (changes (before, snapshot (outputs)), "") << c.output.getFileName() << ": the links changed";
        // targets starts with existing.wav alone, and a newly written file makes two. That file is
        // deleted after its row, so the dangling links are dangling again for the next one.
        EXPECT_EQ (targets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), c.written == existing ? 1 : 2)
            << c.output.getFileName();

        if (c.written != existing)
            c.written.deleteFile();
    }

    // /dev/stdout is itself a link, so the redirected row also goes through a link.
    EXPECT_TRUE (juce::File ("/dev/stdout").isSymbolicLink());
}

TEST_F (RenderCommand, IntegerOutputsKeepABypassedInputsSamplesAndClipPastFullScale)
{
    // Integer samples, as libsndfile's 16-bit reading and writing see them.
    const auto shortsOf = [] (const juce::File& file)
    {
        SF_INFO info = {};
        auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
        // An unreadable file has info.frames 0, so the vector comes back empty.
        std::vector<short> samples ((size_t) info.frames * 2);

        if (sound != nullptr)
        {
            // Trimmed to the frames actually read.
            samples.resize ((size_t) sf_readf_short (sound, samples.data(), info.frames) * 2);
            sf_close (sound);
        }

        return samples;
    };

    // Four stereo frames that include both 16-bit limits and values next to zero. With the
    // processor bypassed, a 16-bit output must hold the same integers.
    const std::vector<short> extremes { -32768, 32767, -32767, 1, -1, 0, 12345, -12345 };
    const auto integers = folder.getChildFile ("integers.wav");
    {
        // SF_INFO fields in order: frames, rate, channels, format, sections and seekable.
        SF_INFO info = { 0, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, 0 };
        auto* sound = sf_open (integers.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (sound, nullptr);
        EXPECT_EQ (sf_writef_short (sound, extremes.data(), 4), 4);
        sf_close (sound);
    }

    // Float samples past ±1 must clip to 32767 and -32768. 0.5 and -0.25, scaled by 32768, become
    // 16384 and -8192.
    juce::AudioBuffer<float> loud (2, 2);
    loud.setSample (0, 0, 1.5f);
    loud.setSample (1, 0, -1.5f);
    loud.setSample (0, 1, 0.5f);
    loud.setSample (1, 1, -0.25f);
    const auto floats = folder.getChildFile ("loud.wav");
    writeFile (floats, SF_FORMAT_WAV | SF_FORMAT_FLOAT, loud, 48000);

    struct Case
    {
        juce::File input;
        const char* bits;
        std::vector<short> expected;
    };

    const Case cases[] = {
        { integers, nullptr, extremes },
        { floats, "16", { 32767, -32768, 16384, -8192 } },
    };

    for (auto& c : cases)
    {
        const auto output = outputs.getChildFile (c.input.getFileName());
        // parActive=0 bypasses the processing, so only the encoding changes the samples.
        juce::StringArray args (c.input.getFullPathName(), output.getFullPathName(), "parActive=0");

        if (c.bits != nullptr)
            args.addArray ({ "--bits", c.bits });

        const auto run = runRender (args);
        ASSERT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");
        EXPECT_EQ (shortsOf (output), c.expected) << c.input.getFileName();
    }
}

TEST_F (RenderCommand, AWavOutputPast4GiBIsWrittenAsRf64)
{
    // 750,000,000 frames of 16 bits (3 GB, sparse): 4.2 GiB in 24 bits. Only
    // the start is written; the header comes first.
    const auto input = sparseSilence ("huge.wav", 750000000);
    const auto output = outputs.getChildFile ("huge.wav");

    struct Case
    {
        const char* bits;
        const char* container;
    };

    // At 24 bits the 750,000,000 frames take 6 bytes each, 4.5e9 bytes and over 4 GiB, so the
    // header must start with RF64. At 16 bits, 3e9 bytes fit in plain RIFF.
    for (auto& c : { Case { "24", "RF64" }, Case { "16", "RIFF" } })
    {
        const auto pid = spawnRender ({ input.getFullPathName(), output.getFullPathName(), "--bits", c.bits });
        ASSERT_GT (pid, 0);
        // By the time a megabyte is written the header has been written, since the header comes
        // first.
        const auto temporary = waitForTemporaryFile (output);
        ASSERT_TRUE (temporary.exists());
        char start[4] = {};
        EXPECT_EQ (temporary.createInputStream()->read (start, 4), 4);
        EXPECT_EQ (std::string (start, 4), c.container) << c.bits << " bits";

        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        // After SIGTERM the temporary file is removed, so out is empty.
        EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (RenderCommand, ARenderCompletesWhenItsReaderGoesAwayOrItsSignalIsIgnored)
{
    const auto input = longSilence (60); // long enough to show its progress
    // Sixty seconds at 48 kHz, all of which must reach the output.
    constexpr int frames = 48000 * 60;

    // Its progress and report go to a pipe that closes after one byte.
    const auto piped = outputs.getChildFile ("piped.wav");
    // head quits after one byte, so the tool's later progress and report writes hit a closed pipe.
    // PIPESTATUS[0] passes on the tool's own exit status rather than head's.
    const auto run =
        runCommand ({ "/bin/bash", "-c", "\"$0\" \"$1\" \"$2\" 2>&1 | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}",
                      VELMORIN_RENDER_PATH, input.getFullPathName(), piped.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.lines.joinIntoString ("\n");
    // The output holds every frame even though the reader went away.
    EXPECT_EQ (readAudio (piped).frames, frames);

    // Started with SIGINT ignored, as a shell starts a job in the background.
    const auto ignoring = outputs.getChildFile ("ignoring.wav");
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    // SIGINT is ignored here and listed as inherited, so the tool starts with it ignored. The
    // action in place before is restored right after the spawn.
    ASSERT_EQ (::sigaction (SIGINT, &ignore, &previous), 0);
    const auto pid = spawnRender ({ input.getFullPathName(), ignoring.getFullPathName() }, { SIGINT });
    ::sigaction (SIGINT, &previous, nullptr);
    ASSERT_GT (pid, 0);

    EXPECT_TRUE (waitForTemporaryFile (ignoring).exists()) << "no temporary file is being written";
    ASSERT_EQ (::kill (pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    // The tool ran on to the end and exited with 0.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    // The output was completed and holds every frame.
    EXPECT_EQ (readAudio (ignoring).frames, frames);
}

TEST_F (RenderCommand, AnInputThatShrinksWhileItIsReadFailsAndKeepsTheOutput)
{
    const auto input = longSilence (600);
    const auto output = outputs.getChildFile ("kept.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier result"));

    juce::ChildProcess process;
    ASSERT_TRUE (
        process.start (juce::StringArray (VELMORIN_RENDER_PATH, input.getFullPathName(), output.getFullPathName())));
    EXPECT_TRUE (waitForTemporaryFile (output).exists()) << "no temporary file is being written";
    // Halving the input while it is being read makes its reads end early.
    ASSERT_EQ (::truncate (input.getFullPathName().toRawUTF8(), input.getSize() / 2), 0);

    juce::StringArray lines;
    // Reads until the tool closes its output, which happens when it exits.
    lines.addLines (process.readAllProcessOutput().trimEnd());
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 1u);
    const auto last = lines[lines.size() - 1]; // after its progress
    EXPECT_TRUE (last.startsWith ("velmorin-render: " + input.getFullPathName() + " ended after ")) << last;
    // 600 s × 48000 = 28,800,000 frames, the count the header declares.
    EXPECT_TRUE (last.endsWith (" of 28800000 frames")) << last;
    EXPECT_EQ (output.loadFileAsString(), "an earlier result");
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (RenderCommand, AFailedFinalHeaderUpdateIsAFailureThatKeepsTheOutput)
{
    // The preloaded library fails every write at offset 0 of a file that
    // already holds bytes (ENOSPC): the header's update once the audio is in.
    const auto input = stereoWav (48000.0, 48000, 24);
    const auto output = outputs.getChildFile ("kept.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier result"));

    // The library is preloaded only into the tool, through env, and not into this test.
    const auto run = runCommand ({ "/usr/bin/env", "LD_PRELOAD=" VELMORIN_FAIL_HEADER_UPDATE_PATH, VELMORIN_RENDER_PATH,
                                   input.getFullPathName(), output.getFullPathName() });

    EXPECT_EQ (run.exitCode, 1);
    // Exactly one line and no report, with the system's reason for the failed write.
    EXPECT_EQ (run.lines,
               juce::StringArray ("velmorin-render: cannot write " + output.getFullPathName()
                                  + ": No space left on device"));
    EXPECT_EQ (output.loadFileAsString(), "an earlier result");
    EXPECT_EQ (outputs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
