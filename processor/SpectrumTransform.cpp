/*
 * Wraps one FFTW plan tied to two buffers it owns: the constructor allocates and plans, perform()
 * runs the plan on whatever the input buffer holds, and the destructor releases all three.
 */
#include "SpectrumTransform.h"

#include <fftw3.h>
#include <juce_core/juce_core.h>

namespace
{
// FFTW's planner is not thread-safe; processors may be built on several threads.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

SpectrumTransform::SpectrumTransform (int order)
    : size (1 << order)
{
    const std::lock_guard<std::mutex> lock (plannerMutex());
    inputSamples = fftwf_alloc_real ((size_t) size);
    // A real input needs only the bins up to half the size: order 10 gives 1024 samples and 513
    // complex values.
    output = reinterpret_cast<float*> (fftwf_alloc_complex ((size_t) (size / 2 + 1)));
    plan = fftwf_plan_dft_r2c_1d (size, inputSamples, reinterpret_cast<fftwf_complex*> (output), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    jassert (plan != nullptr);
}

SpectrumTransform::~SpectrumTransform()
{
    // Destroying a plan touches the planner's shared state too, so it takes the same mutex.
    const std::lock_guard<std::mutex> lock (plannerMutex());
    fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
    fftwf_free (inputSamples);
    fftwf_free (output);
}

void SpectrumTransform::perform() noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (plan));
}
