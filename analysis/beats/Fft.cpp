#include "Fft.h"

#include <cmath>
#include <utility>

namespace korvane::drums
{
namespace
{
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

    /** One group of a stage: the `span` butterflies between the group's two halves. Each
        butterfly does the same arithmetic whatever order they run in, so the compiler may run
        several at once in vector registers and the result is still the same on every machine. */
    void butterflies (float* re, float* im, const float* __restrict cosines, const float* __restrict sines, int span)
    {
        float* __restrict reA = re;
        float* __restrict imA = im;
        float* __restrict reB = re + span;
        float* __restrict imB = im + span;

        for (int k = 0; k < span; ++k)
        {
            const float pr = reB[k] * cosines[k] - imB[k] * sines[k];
            const float pi = reB[k] * sines[k] + imB[k] * cosines[k];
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

    bitReversed.resize ((size_t) half);

    for (int i = 0; i < half; ++i)
    {
        int reversed = 0;

        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                reversed |= 1 << (bits - 1 - b);

        bitReversed[(size_t) i] = reversed;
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
}

void MagnitudeSpectrum::transformHalf()
{
    const int half = n / 2;

    for (int i = 0; i < half; ++i)
        if (const int j = bitReversed[(size_t) i]; j > i)
        {
            std::swap (real[(size_t) i], real[(size_t) j]);
            std::swap (imag[(size_t) i], imag[(size_t) j]);
        }

    const float* stageCos = stageCosines.data();
    const float* stageSin = stageSines.data();

    for (int length = 2; length <= half; length *= 2)
    {
        const int span = length / 2;

        if (span < 8)
        {
            // Short groups: twiddle by twiddle across the groups, as a loop over groups of a
            // few butterflies each would spend more on its set-up than on the butterflies.
            for (int k = 0; k < span; ++k)
                for (int a = k; a < half; a += length)
                    butterfly (real.data() + a, imag.data() + a, stageCos[k], stageSin[k], span);
        }
        else
        {
            for (int group = 0; group < half; group += length)
                butterflies (real.data() + group, imag.data() + group, stageCos, stageSin, span);
        }

        stageCos += span;
        stageSin += span;
    }
}

void MagnitudeSpectrum::perform (const float* frame, float* magnitudes)
{
    // The real frame packed as half as many complex samples (even in the real part, odd in
    // the imaginary), transformed at half size and split into the full spectrum.
    const int half = n / 2;

    for (int i = 0; i < half; ++i)
    {
        real[(size_t) i] = frame[2 * i];
        imag[(size_t) i] = frame[2 * i + 1];
    }

    transformHalf();

    magnitudes[0] = std::abs (real[0] + imag[0]);
    magnitudes[half] = std::abs (real[0] - imag[0]);

    for (int k = 1; k < half; ++k)
    {
        // With z = X[k] and m = conj (X[half - k]): even = (z + m) / 2, odd = (z - m) / 2i,
        // and the spectrum is even + w^k odd.
        const auto j = (size_t) (half - k);
        const float evenReal = (real[(size_t) k] + real[j]) * 0.5f;
        const float evenImag = (imag[(size_t) k] - imag[j]) * 0.5f;
        const float oddReal = (imag[(size_t) k] + imag[j]) * 0.5f;
        const float oddImag = (real[j] - real[(size_t) k]) * 0.5f;
        const float wr = cosines[(size_t) k], wi = sines[(size_t) k];
        const float resultReal = evenReal + (oddReal * wr - oddImag * wi);
        const float resultImag = evenImag + (oddReal * wi + oddImag * wr);
        magnitudes[k] = std::sqrt (resultReal * resultReal + resultImag * resultImag);
    }
}
} // namespace korvane::drums
