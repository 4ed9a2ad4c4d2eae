#pragma once

#include <vector>

namespace korvane::drums
{
/** The magnitude spectrum of real frames of one power-of-two size.

    Written out here rather than taken from a library: a library picks its kernels by the
    processor it runs on, and the beat tracker must give the same answer on every machine. */
class MagnitudeSpectrum
{
public:
    /** `size` must be a power of two, at least 4. */
    explicit MagnitudeSpectrum (int size);

    int size() const { return n; }
    int bins() const { return n / 2 + 1; }

    /** |X[k]| for k = 0 .. size / 2 of the `size` real samples at `frame`. */
    void perform (const float* frame, float* magnitudes);

    /** The same for the frame samples[i] * gain * window[i], without writing it out first. */
    void performWindowed (const float* samples, float gain, const float* window, float* magnitudes);

private:
    /** Puts the frame's samples, sampleAt (i) for i < size, where the first stages read them. */
    template <typename SampleAt>
    void load (SampleAt sampleAt);
    void transform (float* magnitudes);
    void transformShortSpans();
    void transformLongSpans (int fromSpan);
    void splitIntoMagnitudes (float* magnitudes);

    int n;
    /** Where the first stages are run in columns (see the constructor), the stages whose groups
        are shorter than this many samples; 0 for a transform too small for it. */
    int columnStages = 0;
    /** Where input sample pair i goes: its bit-reversed place, in columns for the first stages. */
    std::vector<int> loadPlace;
    std::vector<float> cosines, sines; // e^(-2 pi i k / n) = cosines[k] + i sines[k], k < n / 2
    std::vector<float> stageCosines, stageSines; // each stage's twiddles in a row
    std::vector<float> real, imag;
    std::vector<float> columnsReal, columnsImag;
    std::vector<float> mirroredReal, mirroredImag; // real[half - k], imag[half - k]
};
} // namespace korvane::drums
