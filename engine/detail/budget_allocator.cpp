#include "engine/detail/budget_allocator.h"

#include "engine/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <malloc.h>
#include <windows.h>
#else
#include <malloc.h>
#include <unistd.h>
#endif

namespace engine {
namespace {

constexpr std::uint64_t MIB = std::uint64_t(1) << 20;
constexpr std::uint64_t LEAST_BUDGET = 512 * MIB;
constexpr std::uint64_t MOST_BUDGET = 8192 * MIB;

std::uint64_t physical_memory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status))
        return status.ullTotalPhys;
    return 0;
#else
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(page_size);
#endif
}

std::size_t machine_share() {
    // Half of the machine, but the address space of a 32-bit build bounds it too.
    const std::uint64_t share = std::clamp(physical_memory() / 2, LEAST_BUDGET, MOST_BUDGET);
    return std::size_t(std::min<std::uint64_t>(share, SIZE_MAX / 2));
}

std::atomic<std::size_t> budget{0}; // 0: not yet read from the machine
std::atomic<std::size_t> in_use{0};

std::size_t current_budget() {
    std::size_t b = budget.load(std::memory_order_relaxed);
    if (b == 0) {
        b = machine_share();
        budget.store(b, std::memory_order_relaxed);
    }
    return b;
}

} // namespace

std::size_t memory_budget() {
    return current_budget();
}

void set_memory_budget(std::size_t bytes) {
    budget.store(bytes ? bytes : machine_share(), std::memory_order_relaxed);
}

std::size_t memory_in_use() {
    return in_use.load(std::memory_order_relaxed);
}

} // namespace engine

namespace engine::detail {

thread_local AllocationLimit* current_limit = nullptr;

struct LimitAccess {
    // Counts `bytes` more for this thread's limit; false when that would pass it.
    static bool take(std::size_t bytes) {
        AllocationLimit* limit = current_limit;
        if (!limit)
            return true;
        if (bytes > limit->limit_ || limit->used_ > limit->limit_ - bytes) {
            limit->exceeded_ = true;
            return false;
        }
        limit->used_ += bytes;
        return true;
    }
    // Counts bytes that are already allocated, even past the limit.
    static void take_anyway(std::size_t bytes) {
        if (AllocationLimit* limit = current_limit)
            limit->used_ += bytes;
    }
    static void give_back(std::size_t bytes) {
        if (AllocationLimit* limit = current_limit)
            limit->used_ -= std::min(limit->used_, bytes);
    }
};

AllocationLimit::AllocationLimit(std::size_t bytes) : limit_(bytes), outer_(current_limit) {
    current_limit = this;
}

AllocationLimit::~AllocationLimit() {
    current_limit = outer_;
}

namespace {

// What a block holds is asked of the system's allocator, so blocks keep the size and alignment
// MuPDF would get without the budget (a header in front of each costs MuPDF's drawing speed).
std::size_t size_of(void* block) {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

// Every thread draws on the budget a slice at a time and keeps what it has drawn and not yet used
// as its own: one shared count touched by every allocation of every thread made work on many
// threads slower than on one. The budget is then kept to within a few slices per thread.
constexpr std::size_t SLICE = std::size_t(1) << 20;

// Plain data, never destroyed: memory may still be freed on a thread after its last thread-local
// object has gone.
struct ThreadSlice {
    std::size_t left = 0; // drawn from the budget and not yet used
    bool ended = false;   // the thread is ending: every byte goes straight to the shared count
};
thread_local ThreadSlice slice;

// A thread that ends gives back what it held.
struct SliceReturn {
    bool armed = false;
    ~SliceReturn() {
        in_use.fetch_sub(slice.left, std::memory_order_relaxed);
        slice.left = 0;
        slice.ended = true;
    }
};
thread_local SliceReturn slice_return;

// Draws `bytes` from the budget shared by every thread; false when that would pass it.
bool draw(std::size_t bytes) {
    const std::size_t most = current_budget();
    std::size_t used = in_use.load(std::memory_order_relaxed);
    do {
        if (bytes > most || used > most - bytes)
            return false;
    } while (!in_use.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

bool reserve(std::size_t bytes) {
    if (slice.ended) {
        if (!draw(bytes))
            return false;
        if (!LimitAccess::take(bytes)) {
            in_use.fetch_sub(bytes, std::memory_order_relaxed);
            return false;
        }
        return true;
    }
    // Made at the thread's first allocation, before any thread-local object that allocates is
    // complete, so it ends after them.
    slice_return.armed = true;
    if (slice.left < bytes) {
        // A slice more than is needed, or just what is needed when the budget is nearly spent.
        const std::size_t wanted = bytes - slice.left;
        if (draw(wanted + SLICE))
            slice.left += wanted + SLICE;
        else if (draw(wanted))
            slice.left += wanted;
        else
            return false;
    }
    slice.left -= bytes;
    if (!LimitAccess::take(bytes)) {
        slice.left += bytes;
        return false;
    }
    return true;
}

// Counts bytes that are already allocated (a block's real size beyond what was asked), even past
// the budget.
void take_anyway(std::size_t bytes) {
    if (slice.left >= bytes)
        slice.left -= bytes;
    else {
        in_use.fetch_add(bytes - slice.left, std::memory_order_relaxed);
        slice.left = 0;
    }
    LimitAccess::take_anyway(bytes);
}

void release(std::size_t bytes) {
    if (slice.ended) {
        in_use.fetch_sub(bytes, std::memory_order_relaxed);
        LimitAccess::give_back(bytes);
        return;
    }
    slice.left += bytes;
    // More than two slices held: all but one go back, for the other threads.
    if (slice.left > 2 * SLICE) {
        in_use.fetch_sub(slice.left - SLICE, std::memory_order_relaxed);
        slice.left = SLICE;
    }
    LimitAccess::give_back(bytes);
}

// The budget is checked against the size asked for, and the block's real size is counted once
// it exists, so what is given back on freeing is exactly what was counted.
void* budget_malloc(void*, std::size_t size) {
    if (!reserve(size))
        return nullptr;
    void* block = std::malloc(size);
    if (!block) {
        release(size);
        return nullptr;
    }
    const std::size_t real = size_of(block);
    if (real > size)
        take_anyway(real - size);
    return block;
}

void budget_free(void*, void* block) {
    if (!block)
        return;
    release(size_of(block));
    std::free(block);
}

void* budget_realloc(void* user, void* block, std::size_t size) {
    if (!block)
        return budget_malloc(user, size);
    // MuPDF frees rather than asks for nothing; should it ever ask, a byte keeps the block alive.
    size = std::max<std::size_t>(size, 1);
    const std::size_t old = size_of(block);
    if (size > old && !reserve(size - old))
        return nullptr;
    void* moved = std::realloc(block, size);
    if (!moved) {
        if (size > old)
            release(size - old);
        return nullptr;
    }
    // Settle the count to the new block's real size.
    const std::size_t counted = std::max(size, old);
    const std::size_t real = size_of(moved);
    if (real > counted) {
        take_anyway(real - counted);
    } else if (real < counted) {
        release(counted - real);
    }
    return moved;
}

const fz_alloc_context ALLOCATOR{nullptr, budget_malloc, budget_realloc, budget_free};

} // namespace

const fz_alloc_context* budget_allocator() {
    return &ALLOCATOR;
}

} // namespace engine::detail
