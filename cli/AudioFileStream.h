#pragma once

#include <juce_core/juce_core.h>

namespace korvane::cli
{
/** A song file's stream that notes when the file ran out before a read was satisfied, so a
    file cut off short of what its header claims can be told from one that is whole. */
class AudioFileStream final : public juce::InputStream
{
public:
    explicit AudioFileStream (const juce::File& file) : source (file) {}

    bool openedOk() const { return source.openedOk(); }
    const juce::Result& getStatus() const { return source.getStatus(); }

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
    juce::FileInputStream source;
    juce::int64 delivered = 0;
    bool ranOut = false;
};
} // namespace korvane::cli
