#pragma once

#include <cstddef>

/** The real-input forward FFT behind the live spectrogram, on FFTW.

    The plan and its aligned buffers are made once, off the audio thread; running
    it afterwards neither allocates nor locks. The plan is out of place and made
    with FFTW_ESTIMATE, so the same (non-buffered) algorithm is chosen on every run.
    JUCE 7's own FFT without a library behind it costs about ten times as much
    per column, which is most of the capture's time on the audio thread. */
class SpectrumTransform
{
public:
    explicit SpectrumTransform (int order);
    ~SpectrumTransform();

    SpectrumTransform (const SpectrumTransform&) = delete;
    SpectrumTransform& operator= (const SpectrumTransform&) = delete;

    /** The `size` real samples the next transform reads; fill it, then call perform(). */
    float* input() noexcept { return inputSamples; }

    /** Transforms the input; afterwards bin b's real and imaginary parts are at
        bins()[2b] and bins()[2b + 1] for b from 0 to size / 2. The input is not kept. */
    void perform() noexcept;

    const float* bins() const noexcept { return output; }

private:
    int size;
    float* inputSamples = nullptr;
    float* output = nullptr; // size / 2 + 1 complex values, interleaved
    void* plan = nullptr;
};
