#pragma once
// How a long piece of work tells whoever started it how far it has come, and learns that it is
// to stop. The work runs on one thread; the one who started it reads the count and flips the
// switch from another.

#include "engine/error.h"

#include <atomic>
#include <exception>
#include <functional>

namespace engine {

// Thrown by work that stopped because it was asked to ("Annulla", a page no longer wanted, the
// program ending). It is no failure: nothing reports it. An engine::Error, so code that passes
// engine failures on passes it on too.
class Cancelled : public Error {
public:
    Cancelled() : Error("operazione annullata") {}
};

// The switch that stops a piece of work. cancel() may be called from any thread.
class CancelSwitch {
public:
    void cancel() noexcept;
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

// The last parameter of every long operation. A default one reports nothing and never stops,
// so callers without a progress display (tests, tools) need not pass one.
struct WorkProgress {
    // Called on the working thread with the item now under way (1-based) and how many there are.
    std::function<void(int done, int total)> report;
    const CancelSwitch* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->cancelled(); }
    // Throws Cancelled when the switch is flipped.
    void check() const;
    // check(), then reports item `done` of `total`.
    void step(int done, int total) const;
};

// While one lives on a thread, the work on that thread is `progress`: every ReplacementFile
// committed there first calls progress.check(), so a write that ran to its end after "Annulla"
// never replaces its target, and the engine's drawing and text reading stop when it is flipped.
class WorkScope {
public:
    explicit WorkScope(const WorkProgress& progress);
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

    // The work of the calling thread; a default one outside any scope.
    static const WorkProgress& current();

private:
    const WorkProgress* previous_;
};

} // namespace engine
