#pragma once
// Private to engine/: the allocator the program's MuPDF context is made with. It counts what
// MuPDF holds against memory_budget(), and, on a thread that has opened an AllocationLimit,
// what that thread allocates against the limit's own share.

#include <mupdf/fitz.h>

#include <cstddef>

namespace engine::detail {

const fz_alloc_context* budget_allocator();

// While it lives, what this thread allocates through MuPDF (less what it frees) may not pass
// `bytes`; past it allocations fail as if memory were short. Limits nest: the inner one counts.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // Whether an allocation was refused because of this limit.
    bool exceeded() const { return exceeded_; }

private:
    friend struct LimitAccess;
    std::size_t limit_;
    std::size_t used_ = 0;
    bool exceeded_ = false;
    AllocationLimit* outer_;
};

} // namespace engine::detail
