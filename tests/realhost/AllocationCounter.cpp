/*
 * Replaces every replaceable form of the global operator new and delete, and counts each
 * allocation call on a thread for as long as an AllocationCounter is alive there. The thread-local
 * activeCount points at the live counter's field; each new form raises it before allocating, and
 * delete forms are never counted. A counter's constructor saves the previous target and installs
 * its own, and its destructor restores it. So counters nest, but only the innermost one counts,
 * and they must end in reverse order of creation.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so allocations on other threads never reach a counter; null means nothing is
// counted.
thread_local long* activeCount = nullptr;

void* allocate (std::size_t size)
{
    // Counted before the allocation, so a request that then fails with bad_alloc is still counted.
    if (activeCount != nullptr)
        ++*activeCount;

    // malloc(0) may return null, which would be thrown as bad_alloc; asking for one byte avoids
    // that.
    if (size == 0)
        size = 1;

    if (auto* memory = std::malloc (size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeCount != nullptr)
        ++*activeCount;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment: size 100 with alignment 64
    // gives (100 + 63) / 64 * 64 = 128. Size 0 rounds to 0, so one alignment's worth is requested
    // instead.
    const auto rounded = (size + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// The previous target is kept so that a counter made inside another puts the outer one back when
// it ends.
AllocationCounter::AllocationCounter() : previous (activeCount) { activeCount = &allocations; }

AllocationCounter::~AllocationCounter() { activeCount = previous; }

// Every replaceable form, so none slips past the count; all memory comes from
// malloc or aligned_alloc and goes back through free.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms reuse the throwing path and turn its bad_alloc into a null return.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Every form frees with free, since all memory came from malloc or aligned_alloc; the size and
// alignment arguments are ignored.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free (memory); }
