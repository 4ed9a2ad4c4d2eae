#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The temporary folder has a fixed name inside the shared system temporary folder, and the
// files in it have predictable names. On a machine with several users somebody else could
// create that folder first or plant links in it, so every file operation here refuses
// folders it does not own and never follows a link.
namespace korvane::files
{
/** The file exists and holds at least one byte. */
inline bool holdsData (const juce::File& file)
{
    return file.existsAsFile() && file.getSize() > 0;
}

/** The XDG base folder named by `variable` when it holds an absolute path, else `fallback`. */
juce::File xdgBaseFolder (const char* variable, const juce::File& fallback);

/** $XDG_CONFIG_HOME, else the user's application data folder (~/.config). */
juce::File userConfigFolder();

/** Creates `folder` with mode 0700, or accepts an existing one only when it is a directory
    (not a link) owned by this user, tightening its mode to 0700. */
bool ensurePrivateFolder (const juce::File& folder);

/** "KorvaneBeatloom" in the system temporary folder when that folder can be made private;
    otherwise the private fallback "KorvaneBeatloom" in the user's cache folder; an invalid
    File when neither is safe. */
juce::File privateTemporaryFolder();

/** A buffered, seekable stream on a file it creates itself: the file must not exist yet (so
    a link planted at the path is refused, never followed) and only this user can read it. */
class PrivateFileOutputStream final : public juce::OutputStream
{
public:
    /** nullptr when the file cannot be created. */
    static std::unique_ptr<PrivateFileOutputStream> create (const juce::File& file);
    ~PrivateFileOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

    /** True once any write to the file failed. */
    bool hasFailed() const noexcept { return failed; }

private:
    explicit PrivateFileOutputStream (int fileDescriptor);
    bool writeToFile (const char* data, size_t numBytes);
    bool flushBuffer();

    static constexpr size_t kBufferSize = 1 << 16;
    int fd;
    juce::HeapBlock<char> buffer;
    size_t bufferUsed = 0;
    juce::int64 position = 0;
    bool failed = false;
};

/** A private file this process has just created, and the only stream that writes it. */
struct NewPrivateFile
{
    /** An invalid File when nothing could be created. */
    juce::File file;
    std::unique_ptr<PrivateFileOutputStream> stream;
};

/** Creates `firstChoice` as a new private file or, when that name is taken, the same name with
    "-2", "-3", ... before its extension. A name is taken by anything at all that is there (a
    file, a link, a folder), and creating is atomic, so two writers in one process or in two
    never share a file and neither replaces the other's. */
NewPrivateFile createNewPrivateFile (const juce::File& firstChoice);

/** Writes a new private file, named as createNewPrivateFile names it, with the bytes `write`
    produces. Returns the file, or an invalid File when not every byte reached it (the file is
    then removed again). */
juce::File writeNewPrivateFile (const juce::File& firstChoice, const std::function<bool (juce::OutputStream&)>& write);
} // namespace korvane::files
