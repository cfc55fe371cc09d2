#pragma once
// What the view's per-page readers share: a thread of its own with its own open copy of the PDF at a
// path, reading the pages it is asked for one at a time, nearest first, and a way to be let go
// without being waited for.

#include "engine/secret.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace engine {
class Document;
}

namespace view {

// Reads on a thread of its own from its own copy (opened as a reader, unlocked with `password`,
// taking the pages as the view read them when `numbers` is given). `read` runs on that thread:
// once with page -1 as soon as the copy is open, then once for each page asked for; the document
// is null when the copy could not be opened. It gives what is to be handed over, which the reader
// runs under its lock unless it has been let go meanwhile, so a delivery never reaches an owner that
// is gone. Destroying the reader delivers nothing more and never waits: the thread ends on its own,
// since its copy of a long document may still be opening or going.
class PageReader {
public:
    using Handover = std::function<void()>;
    using Read = std::function<Handover(const engine::Document* doc, int page)>;

    PageReader(const QString& path, engine::Secret password, Read read,
               std::shared_ptr<const std::vector<int>> numbers = nullptr);
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // The pages wanted now, nearest first; replaces the pages asked before that have not been read.
    void want(std::vector<int> pages);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace view
