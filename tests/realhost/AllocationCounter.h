#pragma once

/** Counts the calls of the global operator new (every form) that the calling
    thread makes while an instance is alive.

    The program replaces the global operator new, and the plug-in modules it
    loads bind their own references to it, so allocations inside a loaded
    plug-in are counted too. Other threads are never counted.
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    long count() const noexcept { return allocations; }

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    long allocations = 0;
    long* previous = nullptr;
};
