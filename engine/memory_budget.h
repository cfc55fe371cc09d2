#pragma once
// How much memory MuPDF may hold, so that a small hostile file that unpacks into gigabytes makes
// its operation fail with "memoria insufficiente" instead of taking the machine's memory.

#include <cstddef>

namespace engine {

// The bytes MuPDF may hold at once, in every thread together: half of the machine's physical
// memory, at least 512 MiB and at most 8 GiB. Past it an allocation fails; MuPDF first empties
// the caches of the context that allocates (each context has its own, engine/context.h), then
// the operation fails with ErrorKind::OutOfMemory.
std::size_t memory_budget();
// Sets the budget (tests set a small one); 0 restores the machine's share.
void set_memory_budget(std::size_t bytes);
// What MuPDF holds now.
std::size_t memory_in_use();

} // namespace engine
