#include "engine/detail/packed_writer.h"

#include "engine/detail/stream_deflate.h"
#include "engine/work_progress.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace engine::detail {

namespace {

// Objects to an object stream: more compress better (similar objects share one deflate window),
// fewer let a reader find one object without unpacking many. Past a few hundred the gain is gone.
constexpr int PER_STREAM = 400;

// Streams are taken out of the document, deflated on every core and written, a batch at a time,
// so that the bytes held at once stay bounded whatever the file's length.
constexpr size_t BATCH_BYTES = size_t(32) << 20;
constexpr size_t BATCH_STREAMS = 4096;

// A kind (by /Type) with at least this many objects gets object streams of its own; the fewer
// others share, so a small file does not pay for a stream per kind.
constexpr int OWN_STREAMS = PER_STREAM / 4;

// References are renumbered in a copy of each object, walked this deep at most; a document with
// deeper direct objects keeps its numbers.
constexpr int NESTING = 64;

// A MuPDF call failed; its code and message are kept by the writer.
struct Failed {};

// Objects gathered for an object stream: "number offset" pairs and the objects.
struct Group {
    int num = -1;
    int count = 0;
    std::string head;
    std::string body;
};

// Something waiting for the batch's deflating to be written: a stream object of the document
// (its dictionary, owned), or an object stream.
struct Pending {
    int num = 0;
    pdf_obj* dict = nullptr; // null for an object stream
    size_t job = 0;
    enum class How { Keep, Deflate, Recompress, Jpeg } how = How::Keep;
    int count = 0; // an object stream's objects
    size_t first = 0;
};

// How deep `obj` nests arrays and dictionaries, counted up to `limit`. Plain MuPDF calls.
int nesting(fz_context* ctx, pdf_obj* obj, int limit) {
    if (limit <= 0 || pdf_is_indirect(ctx, obj))
        return 0;
    const bool array = pdf_is_array(ctx, obj);
    if (!array && !pdf_is_dict(ctx, obj))
        return 0;
    const int count = array ? pdf_array_len(ctx, obj) : pdf_dict_len(ctx, obj);
    int deepest = 0;
    for (int i = 0; i < count && deepest < limit - 1; ++i) {
        pdf_obj* value = array ? pdf_array_get(ctx, obj, i) : pdf_dict_get_val(ctx, obj, i);
        const int below = nesting(ctx, value, limit - 1);
        if (below > deepest)
            deepest = below;
    }
    return 1 + deepest;
}

// Points every reference in `obj` (a copy of the writer's own) at its new number, or makes it
// null when it names no object written. Plain MuPDF calls.
void renumber(fz_context* ctx, pdf_document* pdf, pdf_obj* obj, const int* numbers, int length) {
    if (pdf_is_indirect(ctx, obj))
        return;
    const bool array = pdf_is_array(ctx, obj);
    if (!array && !pdf_is_dict(ctx, obj))
        return;
    const int count = array ? pdf_array_len(ctx, obj) : pdf_dict_len(ctx, obj);
    for (int i = 0; i < count; ++i) {
        pdf_obj* value = array ? pdf_array_get(ctx, obj, i) : pdf_dict_get_val(ctx, obj, i);
        if (!pdf_is_indirect(ctx, value)) {
            renumber(ctx, pdf, value, numbers, length);
            continue;
        }
        const int old = pdf_to_num(ctx, value);
        const int now = old > 0 && old < length ? numbers[old] : 0;
        pdf_obj* fresh = now > 0 ? pdf_new_indirect(ctx, pdf, now, 0) : PDF_NULL;
        if (array)
            pdf_array_put_drop(ctx, obj, i, fresh);
        else
            pdf_dict_put_drop(ctx, obj, pdf_dict_get_key(ctx, obj, i), fresh);
    }
}

class Writer {
public:
    Writer(fz_context* ctx, pdf_document* pdf, fz_output* out, PackedPlan* plan, const PackedOptions& options)
        : ctx_(ctx), pdf_(pdf), out_(out), plan_(plan), options_(options),
          cancel_(WorkScope::current().cancel) {}
    ~Writer() {
        drop_pending();
        fz_drop_output(ctx_, scratch_out_);
        fz_drop_buffer(ctx_, scratch_);
        fz_drop_buffer(ctx_, raw_);
        pdf_drop_obj(ctx_, obj_);
        pdf_drop_obj(ctx_, dict_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    int code = 0;
    char message[256] = "";

    void run() {
        call([&] {
            length_ = pdf_xref_len(ctx_, pdf_);
            scratch_ = fz_new_buffer(ctx_, 4096);
            scratch_out_ = fz_new_output_with_buffer(ctx_, scratch_);
            fz_write_string(ctx_, out_, "%PDF-1.7\n%\xC2\xB5\xC2\xB6\n\n");
        });
        sort_objects();
        for (const std::vector<int>& members : groups_) {
            Group group;
            for (int old : members)
                packed_object(old, group);
            if (group.count > 0)
                close_group(group);
        }
        for (int old : streams_)
            stream_object(old);
        write_batch();
        // Last: MuPDF reads the first object of a file to see whether it is linearized, and would
        // follow such a reference before it has read any cross-reference.
        for (int old : references_)
            reference_object(old);
        call([&] { fz_close_output(ctx_, scratch_out_); });
        write_xref();
    }

private:
    fz_context* ctx_;
    pdf_document* pdf_;
    fz_output* out_;
    PackedPlan* plan_;
    PackedOptions options_;
    // The calling thread's switch, which the deflating threads look at between streams.
    const CancelSwitch* cancel_;
    int length_ = 0;
    // The number each object of the document is written under (0: not written); objects of one
    // object stream get consecutive numbers, so their entries in the cross-reference stream
    // differ by one and deflate to almost nothing.
    std::vector<int> numbers_;
    bool renumbered_ = false;
    std::vector<std::vector<int>> groups_; // objects to pack, by kind
    std::vector<int> streams_;
    // Objects whose whole value is a reference to another: qpdf reads such a one in an object
    // stream as a number, so they are written on their own.
    std::vector<int> references_;
    int next_number_ = 1;
    int next_group_number_ = 0;
    fz_buffer* scratch_ = nullptr;
    fz_output* scratch_out_ = nullptr;
    fz_buffer* raw_ = nullptr;
    pdf_obj* obj_ = nullptr;
    pdf_obj* dict_ = nullptr;
    std::vector<Pending> pending_;
    std::vector<DeflateJob> jobs_;
    size_t batch_bytes_ = 0;

    // Runs plain MuPDF calls (nothing in `calls` owns or throws); a failure is kept and thrown
    // on as Failed once MuPDF's own handling is over.
    template <typename Calls> void call(Calls&& calls) {
        bool failed = false;
        fz_try(ctx_) {
            calls();
        }
        fz_catch(ctx_) {
            failed = true;
        }
        if (failed) {
            code = fz_caught(ctx_);
            const char* text = fz_caught_message(ctx_);
            std::snprintf(message, sizeof message, "%s", text ? text : "");
            throw Failed{};
        }
    }

    void drop_pending() {
        for (Pending& item : pending_)
            pdf_drop_obj(ctx_, item.dict);
        pending_.clear();
        jobs_.clear();
        batch_bytes_ = 0;
    }

    void load(int num) {
        call([&] {
            pdf_drop_obj(ctx_, obj_);
            obj_ = nullptr;
            obj_ = pdf_load_object(ctx_, pdf_, num);
        });
    }

    // Which objects are written, and under which numbers: the objects to pack first, kind by
    // kind (the rare kinds together, first, since they hold the catalogue), then the object
    // streams, the other streams and the cross-reference stream last.
    void sort_objects() {
        std::vector<int> kind_of(size_t(length_), -1);
        std::map<std::string, int> kinds;
        std::vector<int> sizes;
        bool shallow = true;
        for (int num = 1; num < length_; ++num) {
            bool null = false;
            bool stream = false;
            bool reference = false;
            const char* kind = "";
            int depth = 0;
            load(num);
            call([&] {
                null = pdf_is_null(ctx_, obj_);
                stream = !null && pdf_obj_num_is_stream(ctx_, pdf_, num);
                reference = pdf_is_indirect(ctx_, obj_);
                pdf_obj* type = pdf_dict_get(ctx_, obj_, PDF_NAME(Type));
                if (!stream && pdf_is_name(ctx_, type))
                    kind = pdf_to_name(ctx_, type);
                if (!null)
                    depth = nesting(ctx_, obj_, NESTING + 1);
            });
            shallow = shallow && depth <= NESTING;
            if (null)
                continue;
            if (stream || reference) {
                (stream ? streams_ : references_).push_back(num);
                continue;
            }
            const auto [at, added] = kinds.emplace(kind, int(sizes.size()));
            if (added)
                sizes.push_back(0);
            ++sizes[size_t(at->second)];
            kind_of[size_t(num)] = at->second;
        }
        call([&] {
            pdf_drop_obj(ctx_, obj_);
            obj_ = nullptr;
        });
        // Group 0 takes the kinds too rare for streams of their own.
        std::vector<int> group_of(sizes.size(), 0);
        int groups = 1;
        for (size_t k = 0; k < sizes.size(); ++k)
            if (sizes[k] >= OWN_STREAMS)
                group_of[k] = groups++;
        groups_.assign(size_t(groups), {});
        for (int num = 1; num < length_; ++num)
            if (kind_of[size_t(num)] >= 0)
                groups_[size_t(group_of[size_t(kind_of[size_t(num)])])].push_back(num);
        renumbered_ = shallow;
        numbers_.assign(size_t(length_), 0);
        int packed = 0;
        int object_streams = 0;
        for (const std::vector<int>& members : groups_) {
            packed += int(members.size());
            object_streams += (int(members.size()) + PER_STREAM - 1) / PER_STREAM;
        }
        if (renumbered_) {
            int next = 1;
            for (const std::vector<int>& members : groups_)
                for (int old : members)
                    numbers_[size_t(old)] = next++;
            next_group_number_ = next;
            next = packed + object_streams + 1;
            for (int old : streams_)
                numbers_[size_t(old)] = next++;
            for (int old : references_)
                numbers_[size_t(old)] = next++;
            next_number_ = next;
        } else {
            for (int num = 1; num < length_; ++num)
                numbers_[size_t(num)] = num;
            next_group_number_ = length_;
            next_number_ = length_ + object_streams;
        }
    }

    // The object taken out of the document under its new number, into `scratch_`.
    void print_renumbered() {
        call([&] {
            fz_clear_buffer(ctx_, scratch_);
            if (renumbered_) {
                pdf_drop_obj(ctx_, dict_);
                dict_ = nullptr;
                if (pdf_is_indirect(ctx_, obj_)) {
                    // An object that is only a reference to another.
                    const int now = written_number(pdf_to_num(ctx_, obj_));
                    dict_ = now > 0 ? pdf_new_indirect(ctx_, pdf_, now, 0) : PDF_NULL;
                } else {
                    dict_ = pdf_deep_copy_obj(ctx_, obj_);
                    renumber(ctx_, pdf_, dict_, numbers_.data(), length_);
                }
                pdf_print_obj(ctx_, scratch_out_, dict_, 1, 0);
                pdf_drop_obj(ctx_, dict_);
                dict_ = nullptr;
            } else {
                pdf_print_obj(ctx_, scratch_out_, obj_, 1, 0);
            }
            fz_write_byte(ctx_, scratch_out_, '\n');
        });
    }

    void reference_object(int old) {
        load(old);
        print_renumbered();
        const int num = numbers_[size_t(old)];
        plan_->types[size_t(num)] = 1;
        call([&] {
            plan_->offsets[size_t(num)] = fz_tell_output(ctx_, out_);
            fz_write_printf(ctx_, out_, "%d 0 obj\n", num);
            fz_write_data(ctx_, out_, scratch_->data, scratch_->len);
            fz_write_string(ctx_, out_, "endobj\n");
            pdf_drop_obj(ctx_, obj_);
            obj_ = nullptr;
        });
    }

    void packed_object(int old, Group& group) {
        load(old);
        print_renumbered();
        const int num = numbers_[size_t(old)];
        if (group.count == 0)
            group.num = next_group_number_++;
        group.head += std::to_string(num) + ' ' + std::to_string(group.body.size()) + ' ';
        group.body.append(reinterpret_cast<const char*>(scratch_->data), scratch_->len);
        plan_->types[size_t(num)] = 2;
        plan_->offsets[size_t(num)] = group.num;
        plan_->places[size_t(num)] = group.count;
        if (++group.count == PER_STREAM)
            close_group(group);
    }

    // The group's objects become an object stream of the batch.
    void close_group(Group& group) {
        DeflateJob job;
        job.input.reserve(group.head.size() + group.body.size());
        job.input.insert(job.input.end(), group.head.begin(), group.head.end());
        job.input.insert(job.input.end(), group.body.begin(), group.body.end());
        Pending item;
        item.num = group.num;
        item.count = group.count;
        item.first = group.head.size();
        item.how = Pending::How::Deflate;
        add(item, std::move(job));
        group = Group{};
    }

    // The bytes each sample of a picture holds, for a picture in 8 bits a component in a colour
    // space of known components; 0 for any other (palettes, separations, masks, 16 bits).
    // Plain MuPDF calls.
    static int sample_bytes(fz_context* ctx, pdf_obj* dict) {
        if (pdf_dict_get_bool(ctx, dict, PDF_NAME(ImageMask)) ||
            pdf_dict_get_int(ctx, dict, PDF_NAME(BitsPerComponent)) != 8)
            return 0;
        pdf_obj* space = pdf_dict_get(ctx, dict, PDF_NAME(ColorSpace));
        if (pdf_is_array(ctx, space) && pdf_array_len(ctx, space) >= 1) {
            pdf_obj* family = pdf_array_get(ctx, space, 0);
            if (pdf_name_eq(ctx, family, PDF_NAME(ICCBased))) {
                const int n = pdf_dict_get_int(ctx, pdf_array_get(ctx, space, 1), PDF_NAME(N));
                return n == 1 || n == 3 || n == 4 ? n : 0;
            }
            if (pdf_name_eq(ctx, family, PDF_NAME(CalRGB)) || pdf_name_eq(ctx, family, PDF_NAME(Lab)))
                return 3;
            if (pdf_name_eq(ctx, family, PDF_NAME(CalGray)))
                return 1;
            return 0;
        }
        if (pdf_name_eq(ctx, space, PDF_NAME(DeviceGray)))
            return 1;
        if (pdf_name_eq(ctx, space, PDF_NAME(DeviceRGB)))
            return 3;
        if (pdf_name_eq(ctx, space, PDF_NAME(DeviceCMYK)))
            return 4;
        return 0;
    }

    void stream_object(int old) {
        Pending::How how = Pending::How::Keep;
        int colors = 0;
        int columns = 0;
        int rows = 0;
        load(old);
        call([&] {
            raw_ = pdf_load_raw_stream_number(ctx_, pdf_, old);
            dict_ = renumbered_ ? pdf_deep_copy_obj(ctx_, obj_) : pdf_copy_dict(ctx_, obj_);
            if (renumbered_)
                renumber(ctx_, pdf_, dict_, numbers_.data(), length_);
            pdf_obj* filter = pdf_dict_get(ctx_, dict_, PDF_NAME(Filter));
            pdf_obj* outer = pdf_is_array(ctx_, filter) ? pdf_array_get(ctx_, filter, 0) : filter;
            const bool picture =
                pdf_name_eq(ctx_, pdf_dict_get(ctx_, dict_, PDF_NAME(Subtype)), PDF_NAME(Image));
            if (options_.deflate && raw_->len > 0 && !(picture && options_.pictures_as_they_are)) {
                if (!filter)
                    how = Pending::How::Deflate;
                // The outer deflate layer is done anew; what it holds (a predictor's rows,
                // another filter's bytes) stays as it was, and so do the parameters.
                else if (pdf_name_eq(ctx_, outer, PDF_NAME(FlateDecode)))
                    how = Pending::How::Recompress;
                // A JPEG and nothing else is coded again without loss: the same coefficients
                // under Huffman tables made for them (writers mostly use the standard ones).
                else if (pdf_name_eq(ctx_, outer, PDF_NAME(DCTDecode)) &&
                         (!pdf_is_array(ctx_, filter) || pdf_array_len(ctx_, filter) == 1))
                    how = Pending::How::Jpeg;
            }
            // A picture deflated without a predictor, its one filter, may do better with one.
            pdf_obj* parms = pdf_dict_get(ctx_, dict_, PDF_NAME(DecodeParms));
            const bool lone = !pdf_is_array(ctx_, filter) || pdf_array_len(ctx_, filter) == 1;
            if (picture && how == Pending::How::Recompress && lone &&
                (!parms || (pdf_is_dict(ctx_, parms) && pdf_dict_len(ctx_, parms) == 0))) {
                colors = sample_bytes(ctx_, dict_);
                columns = pdf_dict_get_int(ctx_, dict_, PDF_NAME(Width));
                rows = pdf_dict_get_int(ctx_, dict_, PDF_NAME(Height));
            }
        });
        DeflateJob job;
        job.input.assign(raw_->data, raw_->data + raw_->len);
        job.inflate_first = how == Pending::How::Recompress;
        job.jpeg = how == Pending::How::Jpeg;
        if (colors > 0 && columns > 0 && rows > 0 && columns <= (1 << 24) / colors) {
            job.colors = colors;
            job.columns = columns;
            job.rows = rows;
        }
        call([&] {
            fz_drop_buffer(ctx_, raw_);
            raw_ = nullptr;
            pdf_drop_obj(ctx_, obj_);
            obj_ = nullptr;
        });
        Pending item;
        item.num = numbers_[size_t(old)];
        item.dict = dict_;
        item.how = how;
        add(item, std::move(job));
    }

    void add(Pending item, DeflateJob job) {
        // Room first, so that a stream's dictionary is owned by the writer or by the pending
        // list, never by both or neither.
        jobs_.reserve(jobs_.size() + 1);
        pending_.reserve(pending_.size() + 1);
        batch_bytes_ += job.input.size();
        jobs_.push_back(std::move(job));
        item.job = jobs_.size() - 1;
        pending_.push_back(item);
        if (item.dict == dict_)
            dict_ = nullptr;
        if (batch_bytes_ >= BATCH_BYTES || jobs_.size() >= BATCH_STREAMS)
            write_batch();
    }

    void write_batch() {
        // Only the jobs that ask for work are handed to the threads.
        std::vector<DeflateJob> work;
        std::vector<size_t> from;
        for (const Pending& item : pending_)
            if (item.how != Pending::How::Keep) {
                from.push_back(item.job);
                work.push_back(std::move(jobs_[item.job]));
            }
        deflate_all(work, cancel_);
        for (size_t i = 0; i < work.size(); ++i)
            jobs_[from[i]] = std::move(work[i]);
        for (Pending& item : pending_)
            write_item(item);
        drop_pending();
    }

    void write_item(Pending& item) {
        const DeflateJob& job = jobs_[item.job];
        const bool packed = item.how != Pending::How::Keep && job.smaller;
        const std::vector<unsigned char>& data = packed ? job.output : job.input;
        plan_->types[size_t(item.num)] = 1;
        call([&] { plan_->offsets[size_t(item.num)] = fz_tell_output(ctx_, out_); });
        if (!item.dict) {
            // An object stream that deflate would not shrink is written as it is.
            char line[160];
            std::snprintf(line, sizeof line,
                          "%d 0 obj\n<</Type/ObjStm/N %d/First %zu%s/Length %zu>>\nstream\n", item.num,
                          item.count, item.first, packed ? "/Filter/FlateDecode" : "", data.size());
            call([&] {
                fz_write_string(ctx_, out_, line);
                fz_write_data(ctx_, out_, data.data(), data.size());
                fz_write_string(ctx_, out_, "\nendstream\nendobj\n");
            });
            return;
        }
        call([&] {
            if (packed && item.how == Pending::How::Deflate) {
                pdf_dict_put(ctx_, item.dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                pdf_dict_del(ctx_, item.dict, PDF_NAME(DecodeParms));
            }
            if (packed && job.predicted) {
                pdf_dict_put(ctx_, item.dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                pdf_obj* parms = pdf_dict_put_dict(ctx_, item.dict, PDF_NAME(DecodeParms), 4);
                pdf_dict_put_int(ctx_, parms, PDF_NAME(Predictor), 15);
                pdf_dict_put_int(ctx_, parms, PDF_NAME(Colors), job.colors);
                pdf_dict_put_int(ctx_, parms, PDF_NAME(BitsPerComponent), 8);
                pdf_dict_put_int(ctx_, parms, PDF_NAME(Columns), job.columns);
            }
            pdf_dict_put_int(ctx_, item.dict, PDF_NAME(Length), int64_t(data.size()));
            fz_write_printf(ctx_, out_, "%d 0 obj\n", item.num);
            pdf_print_obj(ctx_, out_, item.dict, 1, 0);
            fz_write_string(ctx_, out_, "\nstream\n");
            fz_write_data(ctx_, out_, data.data(), data.size());
            fz_write_string(ctx_, out_, "\nendstream\nendobj\n");
        });
    }

    int written_number(int old) const { return old > 0 && old < length_ ? numbers_[size_t(old)] : 0; }

    static int bytes_for(int64_t value) {
        int bytes = 1;
        while (bytes < 8 && (value >> (8 * bytes)) != 0)
            ++bytes;
        return bytes;
    }

    static void put_field(unsigned char* at, int64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) {
            at[i] = (unsigned char)(value & 0xff);
            value >>= 8;
        }
    }

    // The cross-reference stream: every number up to its own, each entry a type, a place (an
    // offset or an object stream) and an index in that stream, each field as narrow as its
    // largest value allows, the rows under the PNG "up" predictor: neighbouring rows differ in
    // few bytes, so the differences deflate to little.
    void write_xref() {
        const int xref_num = next_number_;
        const int size = xref_num + 1;
        int64_t xref_offset = 0;
        call([&] { xref_offset = fz_tell_output(ctx_, out_); });
        plan_->types[size_t(xref_num)] = 1;
        plan_->offsets[size_t(xref_num)] = xref_offset;
        const int middle = bytes_for(xref_offset > size ? xref_offset : size);
        const int last = bytes_for(PER_STREAM - 1);
        const int row = 1 + middle + last;
        std::vector<unsigned char> rows(size_t(size) * size_t(row + 1), 0);
        std::vector<unsigned char> previous(size_t(row), 0);
        std::vector<unsigned char> current(size_t(row), 0);
        for (int num = 0; num < size; ++num) {
            const uint8_t type = plan_->types[size_t(num)];
            current[0] = type;
            put_field(current.data() + 1, type == 0 ? 0 : plan_->offsets[size_t(num)], middle);
            put_field(current.data() + 1 + middle, type == 2 ? plan_->places[size_t(num)] : 0, last);
            unsigned char* at = rows.data() + size_t(num) * size_t(row + 1);
            at[0] = 2; // up
            for (int i = 0; i < row; ++i)
                at[1 + i] = (unsigned char)(current[size_t(i)] - previous[size_t(i)]);
            previous.swap(current);
        }
        std::vector<unsigned char> packed;
        if (!deflate_best(rows.data(), rows.size(), packed))
            throw std::bad_alloc();
        char line[160];
        std::snprintf(line, sizeof line,
                      "/Filter/FlateDecode/DecodeParms<</Columns %d/Predictor 12>>/Length %zu>>\nstream\n",
                      row, packed.size());
        char end[96];
        std::snprintf(end, sizeof end, "\nendstream\nendobj\nstartxref\n%lld\n%%%%EOF\n",
                      (long long)xref_offset);
        call([&] {
            pdf_obj* trailer = pdf_trailer(ctx_, pdf_);
            fz_write_printf(ctx_, out_, "%d 0 obj\n<</Type/XRef/Size %d/W[1 %d %d]", xref_num, size, middle,
                            last);
            pdf_obj* root = pdf_dict_get(ctx_, trailer, PDF_NAME(Root));
            if (pdf_is_indirect(ctx_, root) && written_number(pdf_to_num(ctx_, root)) > 0)
                fz_write_printf(ctx_, out_, "/Root %d 0 R", written_number(pdf_to_num(ctx_, root)));
            pdf_obj* info = pdf_dict_get(ctx_, trailer, PDF_NAME(Info));
            if (pdf_is_indirect(ctx_, info) && written_number(pdf_to_num(ctx_, info)) > 0)
                fz_write_printf(ctx_, out_, "/Info %d 0 R", written_number(pdf_to_num(ctx_, info)));
            pdf_obj* id = pdf_dict_get(ctx_, trailer, PDF_NAME(ID));
            if (pdf_is_array(ctx_, id) && pdf_array_len(ctx_, id) == 2) {
                fz_write_string(ctx_, out_, "/ID");
                pdf_print_obj(ctx_, out_, id, 1, 0);
            } else {
                uint8_t made[16];
                fz_memrnd(ctx_, made, 16);
                fz_write_string(ctx_, out_, "/ID[<");
                for (int half = 0; half < 2; ++half) {
                    for (uint8_t byte : made)
                        fz_write_printf(ctx_, out_, "%02x", byte);
                    fz_write_string(ctx_, out_, half == 0 ? "><" : ">]");
                }
            }
            fz_write_string(ctx_, out_, line);
            fz_write_data(ctx_, out_, packed.data(), packed.size());
            fz_write_string(ctx_, out_, end);
        });
    }
};

} // namespace

PackedPlan::PackedPlan(int objects)
    : types(size_t(packed_objects(objects)), 0), offsets(size_t(packed_objects(objects)), 0),
      places(size_t(packed_objects(objects)), 0) {}

int packed_objects(int objects) {
    // Every kind may leave one object stream part full; a kind has at least OWN_STREAMS objects,
    // but for the one of the rare kinds.
    return objects + objects / PER_STREAM + objects / OWN_STREAMS + 3;
}

void write_packed(fz_context* ctx, pdf_document* pdf, fz_output* out, PackedPlan* plan,
                  const PackedOptions& options) {
    int code = 0;
    char message[256] = "";
    {
        Writer writer(ctx, pdf, out, plan, options);
        try {
            writer.run();
        } catch (const Failed&) {
            code = writer.code;
            std::memcpy(message, writer.message, sizeof message);
        } catch (const std::bad_alloc&) {
            code = FZ_ERROR_MEMORY;
            std::snprintf(message, sizeof message, "memoria esaurita");
        } catch (const std::exception& e) {
            code = FZ_ERROR_GENERIC;
            std::snprintf(message, sizeof message, "%s", e.what());
        }
    }
    // Thrown only once every object of the writer is gone: MuPDF's jump passes no destructor.
    if (code != 0)
        fz_throw(ctx, code, "%s", message);
}

} // namespace engine::detail
