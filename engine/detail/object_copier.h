#pragma once
// Private to engine/: copying objects of one open document into another, references followed.
// What MuPDF's graft map does, with three differences the page writer needs:
// - a reference to an object the source does not hold is copied as null, as reading it is;
// - a page, page-tree node or catalog the caller has not seeded is copied as null, and so is an
//   annotation of such a page, so a link or a form field never drags in pages that were left out;
// - referenced objects wait in a queue copied by finish(), so a long chain of references cannot
//   exhaust the stack.
// Every method except the constructor and destructor runs under the caller's fz_try and may throw
// MuPDF errors; its memory is MuPDF's, so an error leaves nothing a destructor would have to free.

#include "engine/detail/context.h"

namespace engine::detail {

class ObjectCopier {
public:
    // Marks the caller sets on source objects before copying.
    enum Mark : unsigned char {
        KEPT_FIELD = 1,  // a form field some kept widget belongs to: its Kids keep only what is kept
        KEPT_WIDGET = 2, // a widget of a kept page
        // 4 and above: free for the callers' own passes
    };

    ObjectCopier(fz_context* ctx, pdf_document* src, pdf_document* dst) : ctx_(ctx), src_(src), dst_(dst) {}
    ~ObjectCopier();
    ObjectCopier(const ObjectCopier&) = delete;
    ObjectCopier& operator=(const ObjectCopier&) = delete;

    // Readies the map; call once, first. The map is allocated in pieces as objects are reached,
    // so a copier for one page of a long document costs what that page holds, not what the
    // whole document does (a split makes one copier per page).
    void start();

    pdf_document* source() const { return src_; }
    pdf_document* target() const { return dst_; }

    // Source object `src_num` is, from now on, destination object `dst_num` (which the caller fills).
    // Gives the number it was mapped to before (0 for none, -1 for null).
    int seed(int src_num, int dst_num);
    // The destination number of `src_num`: 0 when not copied yet, -1 when copied as null.
    int mapped(int src_num) const;

    unsigned char marks(int src_num) const;
    void mark(int src_num, unsigned char marks);
    void clear_mark(int src_num, unsigned char marks);

    // A copy of source value `obj` for the destination, a new reference; the objects it refers to
    // are queued. Null for null.
    pdf_obj* copy(pdf_obj* obj);
    // Copies every queued object, and what they refer to in turn.
    void finish();
    // The number of a new, empty object of the destination, as pdf_create_object gives one, in
    // constant time however many the copy makes.
    int new_object();

private:
    pdf_obj* copy_value(pdf_obj* obj, int depth);
    pdf_obj* copy_reference(pdf_obj* ref);
    pdf_obj* copy_body(int src_num, pdf_obj* body);
    bool left_out(int src_num, pdf_obj* target) const;
    void enqueue(int src_num, int dst_num);

    fz_context* ctx_;
    pdf_document* src_;
    pdf_document* dst_;
    // What is known of one source object.
    struct Entry {
        int dst;             // as mapped() gives it
        unsigned char marks; // Mark bits
    };
    // Source numbers in runs of this many share one piece of the map.
    static constexpr int PIECE = 1024;
    // The entry of `src_num` (inside 1 to len_ - 1), its piece allocated (zeroed) when needed.
    Entry& entry(int src_num);
    // The same, or null when its piece was never needed: nothing is known of it.
    const Entry* known(int src_num) const;

    int len_ = 0;
    Entry** pieces_ = nullptr;
    int* queue_ = nullptr; // pairs: source number, destination number
    int queue_head_ = 0;
    int queue_len_ = 0;
    int queue_cap_ = 0;
    // Destination numbers taken for this copier and not handed out yet: reserved_next_ to
    // reserved_end_ (exclusive); reserved_total_ is every number it has taken.
    int reserved_next_ = 0;
    int reserved_end_ = 0;
    int reserved_total_ = 0;
};

} // namespace engine::detail
