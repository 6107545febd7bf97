#include "OutputPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputPath
{
namespace
{
// As many links as the system itself follows in one path.
constexpr int maximumLinks = 40;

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

bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

juce::String fromPath (const std::string& path) { return juce::String::fromUTF8 (path.c_str()); }

// Follows `path` through its symbolic links to the name at their end, with
// each folder on the way resolved by the system (so a link's ".." means what
// it means to the system). A failure is one line.
juce::Result followLinks (std::string path, std::string& end)
{
    for (int links = 0;; ++links)
    {
        const auto slash = path.find_last_of ('/');
        const auto folder = slash == 0 ? std::string ("/") : path.substr (0, slash);
        const auto name = path.substr (slash + 1);
        char resolvedFolder[PATH_MAX];

        if (::realpath (folder.c_str(), resolvedFolder) == nullptr)
            return juce::Result::fail (errno == ENOENT || errno == ENOTDIR
                                           ? "folder " + fromPath (folder) + " does not exist"
                                           : juce::String (std::strerror (errno)));

        if (name.empty() || name == "." || name == "..")
            return juce::Result::fail ("it is a folder");

        end = std::string (resolvedFolder) + (resolvedFolder[1] == '\0' ? "" : "/") + name;
        char linked[PATH_MAX];
        const auto length = ::readlink (end.c_str(), linked, sizeof (linked));

        if (length < 0)
            return errno == EINVAL || errno == ENOENT ? juce::Result::ok() // not a link, or nothing yet
                                                      : juce::Result::fail (std::strerror (errno));

        if (links == maximumLinks || (size_t) length == sizeof (linked))
            return juce::Result::fail (std::strerror (ELOOP));

        const std::string next (linked, (size_t) length);
        path = next.front() == '/' ? next : end.substr (0, end.find_last_of ('/') + 1) + next;
    }
}
} // namespace

juce::Result resolve (const juce::File& input, const juce::File& output, juce::File& target)
{
    const auto path = output.getFullPathName();
    const auto cannotWrite = [&] (const juce::String& reason)
    { return juce::Result::fail ("cannot write " + path + ": " + reason); };

    // What the name leads to now, links followed by the system.
    struct stat given;
    const auto exists = ::stat (path.toRawUTF8(), &given) == 0;

    if (! exists && errno != ENOENT)
        return cannotWrite (errno == ENOTDIR
                                ? "folder " + output.getParentDirectory().getFullPathName() + " does not exist"
                                : juce::String (std::strerror (errno)));

    if (exists)
    {
        struct stat source;

        if (::stat (input.getFullPathName().toRawUTF8(), &source) == 0 && sameFile (source, given))
            return cannotWrite ("it is the input file " + input.getFullPathName());

        if (S_ISDIR (given.st_mode))
            return cannotWrite ("it is a folder");

        if (! S_ISREG (given.st_mode))
            return cannotWrite ("it is " + juce::String (describeNode (given.st_mode)) + ", not a regular file");
    }

    std::string end;

    if (const auto followed = followLinks (path.toStdString(), end); followed.failed())
        return cannotWrite (followed.getErrorMessage());

    // A name that leads elsewhere than its links say (an open file that has
    // lost its name, behind /proc/self/fd) has nothing to replace by name.
    struct stat named;
    const auto namedExists = ::stat (end.c_str(), &named) == 0;

    if (namedExists != exists || (exists && ! sameFile (given, named)))
        return cannotWrite ("the file it leads to has no name of its own to replace");

    target = juce::File (fromPath (end));
    return juce::Result::ok();
}
} // namespace OutputPath
