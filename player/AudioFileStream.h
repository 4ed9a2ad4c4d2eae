#pragma once

#include <juce_core/juce_core.h>

namespace korvane::player
{
/** A song file's stream that notes when the file ran out before a read was satisfied, so a
    file cut off short of what its header claims can be told from one that is whole.

    The file is read through a buffer: the player asks for one block of 512 samples at a time,
    a few kilobytes, and a system call for each would cost more than decoding them. A buffered
    read still comes up short only where the file ends. */
class AudioFileStream final : public juce::InputStream
{
public:
    explicit AudioFileStream (const juce::File& fileToRead)
        : file (new juce::FileInputStream (fileToRead)), source (file, kBufferBytes, true)
    {
    }

    bool openedOk() const { return file->openedOk(); }
    const juce::Result& getStatus() const { return file->getStatus(); }

    /** Starts counting afresh: the bytes delivered and whether the file ran out. */
    void startCounting()
    {
        delivered = 0;
        ranOut = false;
    }

    juce::int64 bytesDelivered() const { return delivered; }
    bool fileRanOut() const { return ranOut; }

    int read (void* destination, int bytes) override
    {
        const int got = source.read (destination, bytes);
        delivered += juce::jmax (0, got);
        ranOut = ranOut || got < bytes;
        return got;
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

private:
    static constexpr int kBufferBytes = 1 << 16;

    juce::FileInputStream* file; // owned by source
    juce::BufferedInputStream source;
    juce::int64 delivered = 0;
    bool ranOut = false;
};
} // namespace korvane::player
