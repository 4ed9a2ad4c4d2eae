#include "Fft.h"

#include <cmath>
#include <utility>

namespace korvane::drums
{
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

    float* re = real.data();
    float* im = imag.data();

    for (int length = 2; length <= half; length *= 2)
    {
        const int stride = n / length; // the twiddle step of this stage in the full-size table
        const int span = length / 2;

        for (int k = 0; k < span; ++k)
        {
            const float wr = cosines[(size_t) (k * stride)], wi = sines[(size_t) (k * stride)];

            for (int a = k; a < half; a += length)
            {
                const int b = a + span;
                const float pr = re[b] * wr - im[b] * wi;
                const float pi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - pr;
                im[b] = im[a] - pi;
                re[a] = re[a] + pr;
                im[a] = im[a] + pi;
            }
        }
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
