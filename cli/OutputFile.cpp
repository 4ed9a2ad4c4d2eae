/*
 * Writes result bytes to a path by one of two routes and answers whether two paths mean the same
 * file. A write first asks whether the target is usable, then looks at what is there: a device or
 * pipe is opened and written in place, while a regular file or a free name gets a complete
 * temporary file renamed over it. Failures travel back as text and an empty string means success,
 * so the error text is taken from errno before another system call can change it.
 */
#include "OutputFile.h"

#include "InterruptCleanup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::cli
{
namespace
{
    juce::String systemError()
    {
        return juce::String (juce::CharPointer_UTF8 (std::strerror (errno)));
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        // A write may take only part of the bytes, as pipes often do, so the loop moves on by what
        // was taken; a call interrupted by a signal is simply repeated.
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
        }

        return true;
    }

    /** Into a device or a pipe, as a shell's redirection would write. */
    juce::String writeInto (const juce::File& target, const char* data, size_t size)
    {
        const int fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return systemError();

        const bool ok = writeAll (fd, data, size);
        // Taken before the close, which may set errno itself; a failed close is reported only when
        // the writing went well, so the first problem wins.
        const auto problem = ok ? juce::String() : systemError();
        return ::close (fd) != 0 && ok ? systemError() : problem;
    }

    mode_t newFileMode()
    {
        // The mask can only be read by setting it, so it is zeroed and put back at once. A mask of
        // 022 gives 0666 & ~022 = 0644.
        const auto mask = ::umask (0);
        ::umask (mask);
        return 0666 & ~mask;
    }

    /** A file of its own beside the target, under a short name, so a target name as long as
        the file system allows still works; renamed over the target once complete. */
    juce::String replace (const juce::File& target, const char* data, size_t size, mode_t mode)
    {
        // The same folder keeps both names on one file system, which rename needs.
        std::string pattern = (target.getParentDirectory().getFullPathName() + "/.groovesmith-XXXXXX").toStdString();
        const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);

        if (fd < 0)
            return systemError();

        const juce::File temporary (juce::CharPointer_UTF8 (pattern.c_str()));
        const InterruptCleanup::Scoped cleanup (temporary);
        ::fchmod (fd, mode);

        bool ok = writeAll (fd, data, size);
        auto problem = ok ? juce::String() : systemError();

        // A delayed write error may surface only at close, so the rename waits for it and a target
        // that exists stays untouched until then.
        if (::close (fd) != 0 && ok)
        {
            ok = false;
            problem = systemError();
        }

        if (ok && ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        {
            ok = false;
            problem = systemError();
        }

        if (! ok)
            ::unlink (pattern.c_str());

        return problem;
    }
    /** The path with every link in its existing folders resolved; the part not made yet as given. */
    juce::String resolved (const juce::File& file)
    {
        juce::String rest;

        // Climbs until a folder resolves, collecting the names passed on the way. With /tmp/link
        // leading to /data, /tmp/link/new.mid fails first, then gives /data plus /new.mid.
        for (auto folder = file; ! folder.isRoot(); folder = folder.getParentDirectory())
        {
            if (char* real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr))
            {
                const juce::String path (juce::CharPointer_UTF8 (real), std::strlen (real));
                std::free (real);
                return path + rest;
            }

            rest = "/" + folder.getFileName() + rest;
        }

        return rest;
    }
} // namespace

bool OutputFile::sameFile (const juce::File& a, const juce::File& b)
{
    struct stat first, second;
    const bool firstExists = ::stat (a.getFullPathName().toRawUTF8(), &first) == 0;
    const bool secondExists = ::stat (b.getFullPathName().toRawUTF8(), &second) == 0;

    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;

    // One existing and one missing path can't be the same file, so names are compared only when
    // both are missing.
    return ! firstExists && ! secondExists && resolved (a) == resolved (b);
}

juce::String OutputFile::problemWith (const juce::File& target)
{
    struct stat info;

    if (::stat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    if (S_ISDIR (info.st_mode))
        return "it is a folder";

    if (! S_ISREG (info.st_mode) && ! S_ISCHR (info.st_mode) && ! S_ISFIFO (info.st_mode))
        return "it is neither a file nor a character device nor a pipe";

    return {};
}

juce::String OutputFile::write (const juce::File& target, const void* data, size_t size)
{
    if (auto problem = problemWith (target); problem.isNotEmpty())
        return problem;

    struct stat info;
    const bool exists = ::stat (target.getFullPathName().toRawUTF8(), &info) == 0;
    const auto* bytes = static_cast<const char*> (data);

    if (exists && ! S_ISREG (info.st_mode))
        return writeInto (target, bytes, size);

    // An existing file's permission bits carry over to its replacement. If the target is a link,
    // the bits come from the file it leads to, but the rename replaces the link itself.
    return replace (target, bytes, size, exists ? (mode_t) (info.st_mode & 07777) : newFileMode());
}
} // namespace korvane::cli
