#include "Fft.h"

#include <cmath>

namespace korvane::drums
{
namespace
{
    /** The first three stages work within blocks of this many samples. */
    constexpr int kBlock = 8;

    /** The butterfly between the samples at `re`/`im` and `span` after them. */
    inline void butterfly (float* re, float* im, float wr, float wi, int span)
    {
        const float pr = re[span] * wr - im[span] * wi;
        const float pi = re[span] * wi + im[span] * wr;
        re[span] = re[0] - pr;
        im[span] = im[0] - pi;
        re[0] = re[0] + pr;
        im[0] = im[0] + pi;
    }

    /** `count` butterflies side by side, between the samples of A and those of B, each with
        its own twiddle (`twiddleStep` 1) or all with the same (`twiddleStep` 0). Each butterfly
        does the same arithmetic whatever order they run in, so the compiler may run several at
        once in vector registers and the result is still the same on every machine. */
    template <int twiddleStep>
    void butterflies (float* __restrict reA, float* __restrict imA, float* __restrict reB, float* __restrict imB,
                      const float* __restrict cosines, const float* __restrict sines, int count)
    {
        for (int k = 0; k < count; ++k)
        {
            const float wr = cosines[k * twiddleStep], wi = sines[k * twiddleStep];
            const float pr = reB[k] * wr - imB[k] * wi;
            const float pi = reB[k] * wi + imB[k] * wr;
            reB[k] = reA[k] - pr;
            imB[k] = imA[k] - pi;
            reA[k] = reA[k] + pr;
            imA[k] = imA[k] + pi;
        }
    }
} // namespace

MagnitudeSpectrum::MagnitudeSpectrum (int size)
    : n (size)
{
    const int half = n / 2;
    int bits = 0;

    while ((1 << bits) < half)
        ++bits;

    // The short first stages would each be a few butterflies per group, too few to run side by
    // side. So the samples are laid out in columns, block b's j-th sample at row j, column b,
    // and each butterfly of those stages runs between two rows, across every block at once.
    const int columns = half % kBlock == 0 ? half / kBlock : 0;
    columnStages = columns > 0 ? kBlock : 0;

    for (int i = 0; i < half; ++i)
    {
        int reversed = 0;

        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                reversed |= 1 << (bits - 1 - b);

        loadPlace.push_back (columns > 0 ? (reversed % kBlock) * columns + reversed / kBlock : reversed);
    }

    // The half-size transform uses the even twiddles, the split of the packed real input all.
    const double pi = 3.14159265358979323846;

    for (int k = 0; k < half; ++k)
    {
        const double angle = -2.0 * pi * (double) k / (double) n;
        cosines.push_back ((float) std::cos (angle));
        sines.push_back ((float) std::sin (angle));
    }

    // Each stage's twiddles in order, stage after stage: w^(k n / length) for k < length / 2.
    for (int length = 2; length <= half; length *= 2)
        for (int k = 0; k < length / 2; ++k)
        {
            stageCosines.push_back (cosines[(size_t) (k * (n / length))]);
            stageSines.push_back (sines[(size_t) (k * (n / length))]);
        }

    real.resize ((size_t) half);
    imag.resize ((size_t) half);
    columnsReal.resize ((size_t) half);
    columnsImag.resize ((size_t) half);
    mirroredReal.resize ((size_t) half);
    mirroredImag.resize ((size_t) half);
}

template <typename SampleAt>
void MagnitudeSpectrum::load (SampleAt sampleAt)
{
    // The real frame packed as half as many complex samples (even in the real part, odd in
    // the imaginary), each put straight into its bit-reversed place.
    const int half = n / 2;
    float* re = columnStages > 0 ? columnsReal.data() : real.data();
    float* im = columnStages > 0 ? columnsImag.data() : imag.data();

    for (int i = 0; i < half; ++i)
    {
        re[loadPlace[(size_t) i]] = sampleAt (2 * i);
        im[loadPlace[(size_t) i]] = sampleAt (2 * i + 1);
    }
}

void MagnitudeSpectrum::transformShortSpans()
{
    const int half = n / 2;
    const int columns = half / kBlock;
    float* re = columnsReal.data();
    float* im = columnsImag.data();

    // Stage by stage (spans 1, 2 and 4), the butterflies between row j and row j + span; a
    // stage's twiddles start at entry span - 1 of the stages' list.
    for (int span = 1; span < kBlock; span *= 2)
        for (int j = 0; j < kBlock; ++j)
            if (const int k = j & (2 * span - 1); k < span)
            {
                const auto a = (size_t) (j * columns), b = (size_t) ((j + span) * columns);
                butterflies<0> (re + a, im + a, re + b, im + b, &stageCosines[(size_t) (span - 1 + k)],
                                &stageSines[(size_t) (span - 1 + k)], columns);
            }

    for (int j = 0; j < kBlock; ++j)
        for (int column = 0; column < columns; ++column)
        {
            real[(size_t) (column * kBlock + j)] = re[(size_t) (j * columns + column)];
            imag[(size_t) (column * kBlock + j)] = im[(size_t) (j * columns + column)];
        }
}

void MagnitudeSpectrum::transformLongSpans (int fromSpan)
{
    const int half = n / 2;
    const float* stageCos = stageCosines.data() + (fromSpan - 1);
    const float* stageSin = stageSines.data() + (fromSpan - 1);

    for (int span = fromSpan; span < half; span *= 2)
    {
        const int length = 2 * span;

        if (span < kBlock)
        {
            // Only in transforms too small for columns: twiddle by twiddle across the groups.
            for (int k = 0; k < span; ++k)
                for (int a = k; a < half; a += length)
                    butterfly (real.data() + a, imag.data() + a, stageCos[k], stageSin[k], span);
        }
        else
        {
            for (int group = 0; group < half; group += length)
            {
                float* re = real.data() + group;
                float* im = imag.data() + group;
                butterflies<1> (re, im, re + span, im + span, stageCos, stageSin, span);
            }
        }

        stageCos += span;
        stageSin += span;
    }
}

void MagnitudeSpectrum::splitIntoMagnitudes (float* magnitudes)
{
    const int half = n / 2;
    magnitudes[0] = std::abs (real[0] + imag[0]);
    magnitudes[half] = std::abs (real[0] - imag[0]);

    // X[half - k] beside X[k], so that the loop below reads both in order.
    for (int k = 1; k < half; ++k)
    {
        mirroredReal[(size_t) k] = real[(size_t) (half - k)];
        mirroredImag[(size_t) k] = imag[(size_t) (half - k)];
    }

    const float* __restrict re = real.data();
    const float* __restrict im = imag.data();
    const float* __restrict mirrorRe = mirroredReal.data();
    const float* __restrict mirrorIm = mirroredImag.data();
    const float* __restrict cos = cosines.data();
    const float* __restrict sin = sines.data();
    float* __restrict out = magnitudes;

    for (int k = 1; k < half; ++k)
    {
        // With z = X[k] and m = conj (X[half - k]): even = (z + m) / 2, odd = (z - m) / 2i,
        // and the spectrum is even + w^k odd.
        const float evenReal = (re[k] + mirrorRe[k]) * 0.5f;
        const float evenImag = (im[k] - mirrorIm[k]) * 0.5f;
        const float oddReal = (im[k] + mirrorIm[k]) * 0.5f;
        const float oddImag = (mirrorRe[k] - re[k]) * 0.5f;
        const float wr = cos[k], wi = sin[k];
        const float resultReal = evenReal + (oddReal * wr - oddImag * wi);
        const float resultImag = evenImag + (oddReal * wi + oddImag * wr);
        out[k] = std::sqrt (resultReal * resultReal + resultImag * resultImag);
    }
}

void MagnitudeSpectrum::perform (const float* frame, float* magnitudes)
{
    load ([frame] (int i) { return frame[i]; });
    transform (magnitudes);
}

void MagnitudeSpectrum::performWindowed (const float* samples, float gain, const float* window, float* magnitudes)
{
    load ([=] (int i) { return samples[i] * gain * window[i]; });
    transform (magnitudes);
}

void MagnitudeSpectrum::transform (float* magnitudes)
{
    if (columnStages > 0)
        transformShortSpans();

    transformLongSpans (columnStages > 0 ? kBlock : 1);
    splitIntoMagnitudes (magnitudes);
}
} // namespace korvane::drums
