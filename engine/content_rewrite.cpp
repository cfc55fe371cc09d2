#include "engine/content_rewrite.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/error.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// MuPDF's interpreter checks its cookie before every token and stops quietly when told to; the
// watch tells it when the budget's time is up, from a thread of its own, since the call that
// reads the cookie cannot be interrupted otherwise.
class Watch {
public:
    Watch(fz_cookie& cookie, Clock::time_point deadline)
        : cookie_(cookie), thread_([this, deadline] {
              std::unique_lock lock(mutex_);
              if (!woken_.wait_until(lock, deadline, [this] { return done_; }))
                  cookie_.abort = 1;
          }) {}
    ~Watch() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_one();
        thread_.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    fz_cookie& cookie_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread thread_;
};

class Rewriter {
public:
    Rewriter(fz_context* ctx, pdf_document* pdf, const RewriteBudget& budget)
        : ctx_(ctx), pdf_(pdf), budget_(budget),
          // A day stands for "no limit", and keeps the sum from overflowing.
          deadline_(Clock::now() + std::clamp(budget.time, std::chrono::milliseconds(0),
                                              std::chrono::milliseconds(std::chrono::hours(24)))) {}

    RewriteOutcome outcome;
    fz_cookie cookie{};

    Clock::time_point deadline() const { return deadline_; }

    void page(pdf_obj* page) {
        pdf_obj* contents = nullptr;
        pdf_obj* resources = nullptr;
        pdf_obj* annots = nullptr;
        if (!read(ctx_, [&] {
                contents = pdf_dict_get(ctx_, page, PDF_NAME(Contents));
                resources = pdf_dict_get_inheritable(ctx_, page, PDF_NAME(Resources));
                annots = pdf_dict_get(ctx_, page, PDF_NAME(Annots));
            }))
            return;
        page_contents(page, contents, resources);
        uses(resources, 0);
        appearances(annots);
    }

private:
    fz_context* ctx_;
    pdf_document* pdf_;
    RewriteBudget budget_;
    Clock::time_point deadline_;
    std::unordered_set<int> seen_;

    // Runs plain lookups; false when MuPDF failed (a broken object is left alone).
    template <typename Calls> static bool read(fz_context* ctx, Calls&& calls) {
        try {
            detail::guarded(ctx, calls);
            return true;
        } catch (const Error&) {
            return false;
        }
    }

    bool out_of_time() {
        if (cookie.abort || Clock::now() >= deadline_) {
            cookie.abort = 1;
            outcome.out_of_budget = true;
            return true;
        }
        return false;
    }

    // True the first time an indirect stream is met; direct objects cannot be streams.
    bool first_visit(pdf_obj* stream) {
        int number = 0;
        bool is_stream = false;
        if (!read(ctx_, [&] {
                is_stream = pdf_is_stream(ctx_, stream);
                number = pdf_to_num(ctx_, stream);
            }))
            return false;
        return is_stream && number > 0 && seen_.insert(number).second;
    }

    // The clean form of `stream` (a stream, or an array of them read as one) drawn with
    // `resources`, or null when MuPDF could not write it or the budget stopped it midway.
    fz_buffer* clean_form(pdf_obj* stream, pdf_obj* resources) {
        fz_context* ctx = ctx_;
        fz_buffer* buffer = nullptr;
        pdf_processor* writer = nullptr;
        bool failed = false;
        fz_var(buffer);
        fz_var(writer);
        fz_try(ctx) {
            buffer = fz_new_buffer(ctx, 1024);
            writer = pdf_new_buffer_processor(ctx, buffer, 0);
            pdf_process_contents(ctx, writer, pdf_, resources, stream, &cookie);
            pdf_close_processor(ctx, writer);
        }
        fz_always(ctx) {
            pdf_drop_processor(ctx, writer);
        }
        fz_catch(ctx) {
            failed = true;
        }
        // A stopped run ends as if the stream ended there: its output is only the start.
        if (failed || cookie.abort) {
            fz_drop_buffer(ctx, buffer);
            return nullptr;
        }
        return buffer;
    }

    void count(bool done) {
        if (done)
            ++outcome.rewritten;
        else
            ++outcome.kept;
    }

    // Replaces `stream` with its clean form; an array of streams on a page becomes one new stream.
    void rewrite(pdf_obj* stream, pdf_obj* resources, pdf_obj* page = nullptr) {
        if (out_of_time()) {
            ++outcome.kept;
            return;
        }
        // A stream under a picture's filter would be decoded in one call the budget cannot stop.
        bool bomb = false;
        try {
            bomb = !detail::picture_bomb_in(ctx_, stream).empty();
        } catch (const Error&) {
            // Unreadable: clean_form finds that out as it did before.
        }
        fz_buffer* buffer = bomb ? nullptr : clean_form(stream, resources);
        if (!buffer) {
            ++outcome.kept;
            return;
        }
        fz_context* ctx = ctx_;
        // The clean form is not always the shorter (it writes text outside ASCII as hexadecimal
        // strings): content it would lengthen stays as it was.
        size_t before = 0;
        if (!read(ctx, [&] { before = decoded_length(stream); }) || buffer->len > before) {
            fz_drop_buffer(ctx, buffer);
            ++outcome.kept;
            return;
        }
        bool done = read(ctx, [&] {
            if (page && pdf_is_array(ctx, stream)) {
                pdf_obj* fresh = pdf_add_stream(ctx, pdf_, buffer, nullptr, 0);
                pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), fresh);
            } else {
                pdf_update_stream(ctx, pdf_, stream, buffer, 0);
            }
        });
        fz_drop_buffer(ctx, buffer);
        count(done);
    }

    // The length of `stream` decoded, or of the streams of an array read one after the other
    // (the interpreter puts a space between them). Plain MuPDF calls, for read().
    size_t decoded_length(pdf_obj* stream) {
        fz_context* ctx = ctx_;
        if (!pdf_is_array(ctx, stream)) {
            fz_buffer* bytes = pdf_load_stream(ctx, stream);
            const size_t length = bytes->len;
            fz_drop_buffer(ctx, bytes);
            return length;
        }
        size_t length = 0;
        for (int i = 0; i < pdf_array_len(ctx, stream); ++i) {
            pdf_obj* part = pdf_array_get(ctx, stream, i);
            if (!pdf_is_stream(ctx, part))
                continue;
            fz_buffer* bytes = pdf_load_stream(ctx, part);
            length += bytes->len + 1;
            fz_drop_buffer(ctx, bytes);
        }
        return length;
    }

    void page_contents(pdf_obj* page, pdf_obj* contents, pdf_obj* resources) {
        bool is_array = false;
        if (!contents || !read(ctx_, [&] { is_array = pdf_is_array(ctx_, contents); }))
            return;
        if (!is_array) {
            if (first_visit(contents))
                rewrite(contents, resources);
            return;
        }
        // The parts of an array may be shared with other pages, so they stay as they are and the
        // page gets one new stream of its own.
        rewrite(contents, resources, page);
    }

    // A form, pattern, group or annotation appearance: a stream with its own resources, or the
    // ones it is drawn with.
    void drawn_stream(pdf_obj* stream, pdf_obj* outer_resources, int depth) {
        if (depth > budget_.nesting) {
            outcome.out_of_budget = true;
            return;
        }
        if (!first_visit(stream))
            return;
        pdf_obj* own = nullptr;
        if (!read(ctx_, [&] { own = pdf_dict_get(ctx_, stream, PDF_NAME(Resources)); }))
            return;
        pdf_obj* resources = own ? own : outer_resources;
        rewrite(stream, resources);
        if (own)
            uses(own, depth);
    }

    // What a resource dictionary holds that has content of its own, `depth` levels below a page.
    void uses(pdf_obj* resources, int depth) {
        if (!resources)
            return;
        const int below = depth + 1;
        each(resources, PDF_NAME(XObject), [&](pdf_obj* xobject) {
            bool form = false;
            read(ctx_, [&] { form = pdf_dict_get(ctx_, xobject, PDF_NAME(Subtype)) == PDF_NAME(Form); });
            if (form)
                drawn_stream(xobject, resources, below);
        });
        each(resources, PDF_NAME(Pattern), [&](pdf_obj* pattern) {
            int type = 0;
            read(ctx_, [&] { type = pdf_dict_get_int(ctx_, pattern, PDF_NAME(PatternType)); });
            if (type == 1)
                drawn_stream(pattern, resources, below);
        });
        each(resources, PDF_NAME(ExtGState), [&](pdf_obj* state) {
            pdf_obj* group = nullptr;
            read(ctx_, [&] {
                group = pdf_dict_get(ctx_, pdf_dict_get(ctx_, state, PDF_NAME(SMask)), PDF_NAME(G));
            });
            if (group)
                drawn_stream(group, resources, below);
        });
        each(resources, PDF_NAME(Font), [&](pdf_obj* font) { type3_glyphs(font, resources, below); });
    }

    void type3_glyphs(pdf_obj* font, pdf_obj* outer_resources, int depth) {
        bool type3 = false;
        pdf_obj* own = nullptr;
        pdf_obj* glyphs = nullptr;
        int number = 0;
        if (!read(ctx_,
                  [&] {
                      type3 = pdf_dict_get(ctx_, font, PDF_NAME(Subtype)) == PDF_NAME(Type3);
                      own = pdf_dict_get(ctx_, font, PDF_NAME(Resources));
                      glyphs = pdf_dict_get(ctx_, font, PDF_NAME(CharProcs));
                      number = pdf_to_num(ctx_, font);
                  }) ||
            !type3 || !glyphs)
            return;
        if (depth > budget_.nesting) {
            outcome.out_of_budget = true;
            return;
        }
        // A font used by many pages (as a direct object or not) is gone through once.
        if (number > 0 && !seen_.insert(-number).second)
            return;
        pdf_obj* resources = own ? own : outer_resources;
        each_value(glyphs, [&](pdf_obj* glyph) {
            if (first_visit(glyph))
                rewrite(glyph, resources);
        });
        if (own)
            uses(own, depth);
    }

    void appearances(pdf_obj* annots) {
        int count = 0;
        if (!annots || !read(ctx_, [&] { count = pdf_array_len(ctx_, annots); }))
            return;
        for (int i = 0; i < count; ++i) {
            pdf_obj* ap = nullptr;
            if (!read(ctx_, [&] { ap = pdf_dict_get(ctx_, pdf_array_get(ctx_, annots, i), PDF_NAME(AP)); }) ||
                !ap)
                continue;
            // Each of N, R and D is a stream, or a dictionary of streams by state.
            each_value(ap, [&](pdf_obj* entry) {
                bool stream = false;
                read(ctx_, [&] { stream = pdf_is_stream(ctx_, entry); });
                if (stream)
                    drawn_stream(entry, nullptr, 1);
                else
                    each_value(entry, [&](pdf_obj* state) { drawn_stream(state, nullptr, 1); });
            });
        }
    }

    template <typename Visit> void each(pdf_obj* resources, pdf_obj* kind, Visit&& visit) {
        pdf_obj* table = nullptr;
        if (read(ctx_, [&] { table = pdf_dict_get(ctx_, resources, kind); }) && table)
            each_value(table, visit);
    }

    template <typename Visit> void each_value(pdf_obj* dict, Visit&& visit) {
        int count = 0;
        if (!read(ctx_, [&] { count = pdf_is_dict(ctx_, dict) ? pdf_dict_len(ctx_, dict) : 0; }))
            return;
        for (int i = 0; i < count; ++i) {
            if (outcome.out_of_budget && cookie.abort)
                return;
            pdf_obj* value = nullptr;
            if (read(ctx_, [&] { value = pdf_dict_get_val(ctx_, dict, i); }) && value)
                visit(value);
        }
    }
};

} // namespace

RewriteOutcome rewrite_contents(Document& doc, const RewriteBudget& budget) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    // Each page from the objects the document kept from its one walk of the tree: a lookup from
    // the root for every page would make the rewrite quadratic in the page count.
    const int pages = doc.page_count();
    Rewriter rewriter(ctx, pdf, budget);
    const Watch watch(rewriter.cookie, rewriter.deadline());
    for (int i = 0; i < pages && !rewriter.cookie.abort; ++i) {
        pdf_obj* page = nullptr;
        bool found = true;
        try {
            page = detail::page_object(doc, i);
        } catch (const Error&) {
            found = false;
        }
        if (found && page)
            rewriter.page(page);
    }
    if (rewriter.cookie.abort)
        rewriter.outcome.out_of_budget = true;
    return rewriter.outcome;
}

} // namespace engine
