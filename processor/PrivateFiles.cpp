/*
 * Creates folders and files whose permissions admit their owner alone, and writes the files
 * through a buffered stream over a POSIX descriptor. createNewPrivateFile tries numbered names
 * until PrivateFileOutputStream::create makes a file that did not exist, and writeNewPrivateFile
 * lets a callback fill it and keeps it only when all went well. A failed write stays recorded in
 * the stream, so one check after the last flush covers the earlier writes too.
 */
#include "PrivateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::files
{
juce::File xdgBaseFolder (const char* variable, const juce::File& fallback)
{
    // The XDG rules ignore relative paths in these variables.
    if (const char* value = std::getenv (variable); value != nullptr && value[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (value));

    return fallback;
}

// JUCE 7 reads only ~/.config/user-dirs.dirs for this folder and ignores the environment.
juce::File userConfigFolder()
{
    return xdgBaseFolder ("XDG_CONFIG_HOME", juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

// Makes only the last folder of the path, so a missing parent gives false. A folder that already
// exists is accepted when it belongs to the effective user and is, or can be made, closed to
// others.
bool ensurePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (! path.startsWithChar ('/'))
        return false;

    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    // Opened without following a link, then checked and tightened through the same handle,
    // so nothing can be swapped in between the check and the change.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    // The mask 077 picks the group and other bits: 0755 leaves 055, so the folder is tightened to
    // 0700, while 0700 leaves 0 and needs no change. The owner is compared first, so another
    // user's folder is refused.
    const bool isPrivate = ::fstat (fd, &info) == 0
                           && S_ISDIR (info.st_mode)
                           && info.st_uid == ::geteuid()
                           && ((info.st_mode & 077) == 0 || ::fchmod (fd, 0700) == 0);
    ::close (fd);
    return isPrivate;
}

// Prefers the system's temporary folder and falls back to the user's cache folder. Returns an
// invalid File when neither can be made private, so callers must check.
juce::File privateTemporaryFolder()
{
    const auto systemTemp = juce::File::getSpecialLocation (juce::File::tempDirectory);

    if (systemTemp.getFullPathName().startsWithChar ('/') && systemTemp.isDirectory())
    {
        const auto shared = systemTemp.getChildFile ("KorvaneBeatloom");

        if (ensurePrivateFolder (shared))
            return shared;
    }

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto cache = xdgBaseFolder ("XDG_CACHE_HOME", home.getChildFile (".cache"));

    if (cache.getFullPathName().startsWithChar ('/'))
    {
        // ensurePrivateFolder makes a single level, so the cache folder has to exist first. If
        // this fails, the mkdir there fails as well.
        cache.createDirectory();
        const auto fallback = cache.getChildFile ("KorvaneBeatloom");

        if (ensurePrivateFolder (fallback))
            return fallback;
    }

    return {};
}

namespace
{
    // Enough for any number of instances finishing within one second; beyond it something
    // other than a race fills the folder, and giving up beats looping.
    constexpr int kMaxNameCounter = 10000;

    // Counter 1 is the name itself; for take.wav, counter 2 gives take-2.wav.
    juce::File numberedSibling (const juce::File& firstChoice, int counter)
    {
        if (counter == 1)
            return firstChoice;

        return firstChoice.getSiblingFile (firstChoice.getFileNameWithoutExtension() + "-" + juce::String (counter)
                                           + firstChoice.getFileExtension());
    }
} // namespace

NewPrivateFile createNewPrivateFile (const juce::File& firstChoice)
{
    if (! firstChoice.getFullPathName().startsWithChar ('/'))
        return {};

    for (int counter = 1; counter <= kMaxNameCounter; ++counter)
    {
        const auto candidate = numberedSibling (firstChoice, counter);

        // Creating the file is itself the test for a free name, so two instances that want the
        // same one cannot both get it.
        if (auto stream = PrivateFileOutputStream::create (candidate))
            return { candidate, std::move (stream) };

        // Only a taken name is worth another try; a missing or unwritable folder stays so.
        if (errno != EEXIST)
            break;
    }

    return {};
}

juce::File writeNewPrivateFile (const juce::File& firstChoice, const std::function<bool (juce::OutputStream&)>& write)
{
    auto created = createNewPrivateFile (firstChoice);

    if (created.stream == nullptr)
        return {};

    bool written = write (*created.stream);
    // Bytes still in the buffer can fail as late as here, so hasFailed is asked only after the
    // flush.
    created.stream->flush();
    written = written && ! created.stream->hasFailed();
    // Closes the descriptor before the file is handed to the caller or removed.
    created.stream.reset();

    if (written)
        return created.file;

    ::unlink (created.file.getFullPathName().toRawUTF8());
    return {};
}

//==============================================================================
std::unique_ptr<PrivateFileOutputStream> PrivateFileOutputStream::create (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! path.startsWithChar ('/'))
        return {};

    // O_EXCL refuses any existing name, even a dangling link, and mode 0600 applies from the
    // moment the file exists.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
        return {}; // errno tells a taken name (EEXIST) from other failures

    return std::unique_ptr<PrivateFileOutputStream> (new PrivateFileOutputStream (fd));
}

PrivateFileOutputStream::PrivateFileOutputStream (int fileDescriptor)
    : fd (fileDescriptor), buffer (kBufferSize)
{
}

PrivateFileOutputStream::~PrivateFileOutputStream()
{
    flushBuffer();
    ::close (fd);
}

void PrivateFileOutputStream::flush()
{
    flushBuffer();
}

bool PrivateFileOutputStream::setPosition (juce::int64 newPosition)
{
    // Buffered bytes belong at the old offset, so they must be written before the seek.
    if (! flushBuffer() || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        return false;

    position = newPosition;
    return true;
}

juce::int64 PrivateFileOutputStream::getPosition()
{
    // Counts bytes still in the buffer, so it can be ahead of the descriptor's own offset.
    return position;
}

bool PrivateFileOutputStream::write (const void* data, size_t numBytes)
{
    if (failed)
        return false;

    const auto* bytes = static_cast<const char*> (data);

    // Emptying the buffer first keeps the bytes in order. A block at least as large as the buffer
    // then goes straight to the file instead of being copied.
    if (bufferUsed + numBytes > kBufferSize)
    {
        if (! flushBuffer())
            return false;

        if (numBytes >= kBufferSize)
        {
            position += (juce::int64) numBytes;
            return writeToFile (bytes, numBytes);
        }
    }

    std::memcpy (buffer.get() + bufferUsed, bytes, numBytes);
    bufferUsed += numBytes;
    position += (juce::int64) numBytes;
    return true;
}

bool PrivateFileOutputStream::writeToFile (const char* data, size_t numBytes)
{
    // The system may take fewer bytes than asked, so the loop goes on with the rest; a call
    // interrupted by a signal is repeated.
    while (numBytes > 0 && ! failed)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        // Zero counts as a failure too, since retrying without progress could loop forever.
        if (written <= 0)
        {
            failed = true;
            break;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return ! failed;
}

bool PrivateFileOutputStream::flushBuffer()
{
    const auto pending = bufferUsed;
    // Reset before writing, so bytes of a failed flush are dropped and the destructor does not
    // write them a second time.
    bufferUsed = 0;
    // With nothing pending the result still reports an earlier failure.
    return pending == 0 ? ! failed : writeToFile (buffer.get(), pending);
}
} // namespace korvane::files
