#pragma once
// Page content rewritten in MuPDF's clean form, within a budget.

#include <chrono>

namespace engine {

class Document;

// How much rewriting one document may take. Past `time`, a stream being rewritten is stopped and
// every stream not yet rewritten stays as it was; forms (and patterns, soft masks, Type 3 glyphs)
// more than `nesting` levels below a page stay as they were.
struct RewriteBudget {
    std::chrono::milliseconds time{10'000};
    int nesting = 16;
};

struct RewriteOutcome {
    int rewritten = 0;          // streams replaced by their clean form
    int kept = 0;               // streams whose rewrite failed, was stopped or was longer, left as they were
    bool out_of_budget = false; // time ran out, or some content lay deeper than the nesting allows
};

// Rewrites, in `doc` in memory, the content of every page and what it draws from its resources
// (forms, tiling patterns, soft-mask groups, Type 3 glyphs) and its annotations' appearances:
// each stream at most once however often it is used, each on its own, so a stream that MuPDF
// cannot rewrite (an inline image of a colour space it cannot write), that the budget stops, or
// whose clean form would be longer keeps its content exactly as it was while the others are
// rewritten. Never throws for a stream
// it cannot rewrite; throws engine::Error only when the document's page count cannot be read.
RewriteOutcome rewrite_contents(Document& doc, const RewriteBudget& budget = {});

} // namespace engine
