/*
 * Keeps per-thread tallies of heap allocations and releases, and feeds them from one of two
 * sources chosen at compile time. Under the address sanitizer, installed hooks report each event;
 * otherwise the global operators and C functions defined here note the call and forward it to
 * glibc. Both routes end in noteAllocation and noteRelease, which do nothing unless the calling
 * thread is between beginOnThisThread and endOnThisThread.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a preprocessor without __has_feature could not parse its
// use on the same line as the check for it.
#define ALLOCATION_COUNTER_USES_SANITIZER_HOOKS 1
#endif
#endif

namespace
{
// Thread-local, so a thread that is counting sees none of the calls made on other threads, and no
// locking is needed.
thread_local bool counting = false;
thread_local int64_t allocations = 0;
thread_local int64_t releases = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

// Freeing or deleting null releases nothing, so it is not counted.
void noteRelease (const volatile void* pointer) noexcept
{
    if (counting && pointer != nullptr)
        ++releases;
}
} // namespace

namespace allocation_counter
{
// Starting again while counting discards the totals so far; spans do not nest.
void beginOnThisThread() noexcept
{
    allocations = 0;
    releases = 0;
    counting = true;
}

Counts endOnThisThread() noexcept
{
    counting = false;
    return { allocations, releases };
}
} // namespace allocation_counter

#ifdef ALLOCATION_COUNTER_USES_SANITIZER_HOOKS
// The address sanitizer owns malloc and operator new; it reports every allocation and release
// to hooks instead, on the thread that made it.
#include <sanitizer/allocator_interface.h>

namespace
{
void onAllocation (const volatile void*, size_t) { noteAllocation(); }
void onRelease (const volatile void* pointer) { noteRelease (pointer); }

// The constant exists so that the hooks are installed during static initialisation; its value is
// not read.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace
#else
// glibc's own allocator entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
// Counts before allocating, so a failed attempt counts too. Forwarding to the __libc_ functions
// rather than to malloc keeps one new from being counted twice.
void* allocateOrThrow (size_t size, size_t alignment)
{
    noteAllocation();
    // The plain operators pass alignment 0 and so take the malloc branch. A size of 0 becomes 1,
    // since new must not return null.
    void* pointer = alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size == 0 ? 1 : size)
                                                           : __libc_malloc (size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();

    return pointer;
}

// Turns the exception into null, as the nothrow operators must not let one escape.
void* allocateOrNull (size_t size, size_t alignment) noexcept
{
    try
    {
        return allocateOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Serves every form of delete: __libc_free takes blocks from both __libc_malloc and
// __libc_memalign, so size and alignment can be ignored.
void release (void* pointer) noexcept
{
    noteRelease (pointer);
    __libc_free (pointer);
}
} // namespace

//==============================================================================
void* operator new (size_t size) { return allocateOrThrow (size, 0); }
void* operator new[] (size_t size) { return allocateOrThrow (size, 0); }
void* operator new (size_t size, std::align_val_t a) { return allocateOrThrow (size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateOrThrow (size, (size_t) a); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, 0); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size, 0); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateOrNull (size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateOrNull (size, (size_t) a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

//==============================================================================
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        // A realloc counts as one allocation and no release, whether or not the block moves.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        void* pointer = __libc_memalign (alignment, size);

        // Failure is reported by the return value, and *result is left as it was.
        if (pointer == nullptr)
            return 12; // ENOMEM

        *result = pointer;
        return 0;
    }

    void free (void* pointer) noexcept
    {
        noteRelease (pointer);
        __libc_free (pointer);
    }
}
#endif
