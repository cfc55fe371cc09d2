#include "engine/image_shrink.h"

#include "engine/detail/bilevel_pictures.h"
#include "engine/detail/document_access.h"
#include "engine/detail/image_uses.h"
#include "engine/detail/inline_pictures.h"
#include "engine/detail/shrunk_picture.h"
#include "engine/document.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

using detail::PictureJob;
using detail::ShrunkPicture;

// The pictures whose largest use is above the level, with the size that use asks for.
std::vector<PictureJob> jobs_for(const std::map<int, detail::PictureUse>& uses, int dpi) {
    std::vector<PictureJob> jobs;
    for (const auto& [number, use] : uses) {
        if (use.unknown || use.drawn_width <= 0 || use.drawn_height <= 0)
            continue;
        PictureJob job;
        job.number = number;
        job.width = use.width;
        job.height = use.height;
        // A hair under a whole sample is rounding in the page's matrix, not a sample more.
        const double wanted_width = std::ceil(use.drawn_width / 72.0 * dpi - 0.01);
        const double wanted_height = std::ceil(use.drawn_height / 72.0 * dpi - 0.01);
        job.to_width = int(std::clamp(wanted_width, 1.0, double(use.width)));
        job.to_height = int(std::clamp(wanted_height, 1.0, double(use.height)));
        if (job.to_width < use.width || job.to_height < use.height)
            jobs.push_back(job);
    }
    // The largest first, so the threads end together.
    std::sort(jobs.begin(), jobs.end(), [](const PictureJob& a, const PictureJob& b) {
        return (long long)a.width * a.height > (long long)b.width * b.height;
    });
    return jobs;
}

// The pictures of `jobs` made on threads of their own, each opening `source` again; hands each
// result to the calling thread in `take(index, picture)` as it comes. Stops the threads and
// waits for them on every path.
class PictureThreads {
public:
    PictureThreads(const QString& source, const Secret& password, const std::vector<PictureJob>& jobs,
                   const detail::QualityRange& quality)
        : source_(source), password_(password), jobs_(jobs), quality_(quality), results_(jobs.size()),
          ready_(jobs.size(), false) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t count = std::min<std::size_t>(cores, jobs.size());
        for (std::size_t i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~PictureThreads() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    PictureThreads(const PictureThreads&) = delete;
    PictureThreads& operator=(const PictureThreads&) = delete;

    // Waits for the result of job `index`.
    ShrunkPicture take(std::size_t index) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return ready_[index]; });
        return std::move(results_[index]);
    }

private:
    void work() {
        // The copy is only read: its page tree is read without loading every object first, which
        // only guards edits against MuPDF's repair and would cost every thread the whole file.
        const ReadingOnly reading;
        std::optional<Document> copy;
        try {
            copy.emplace(Document::open(source_));
            if (copy->needs_password() && !copy->authenticate(password_))
                copy.reset();
        } catch (const std::exception&) {
            copy.reset();
        }
        for (;;) {
            const std::size_t index = next_++;
            if (index >= jobs_.size())
                return;
            ShrunkPicture picture;
            if (copy && !stop_ && !jobs_[index].in_memory) {
                try {
                    const PictureJob& job = jobs_[index];
                    picture =
                        job.bilevel
                            ? detail::shrink_bilevel(detail::context(), detail::pdf_of(*copy), job)
                            : detail::shrink_picture(detail::context(), detail::pdf_of(*copy), job, quality_);
                } catch (const std::exception&) {
                    picture = {};
                }
            }
            {
                const std::lock_guard lock(mutex_);
                results_[index] = std::move(picture);
                ready_[index] = true;
            }
            done_.notify_all();
        }
    }

    const QString source_;
    const Secret& password_;
    const std::vector<PictureJob>& jobs_;
    const detail::QualityRange quality_;
    std::vector<ShrunkPicture> results_;
    std::vector<bool> ready_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The picture's stream replaced by `picture` when it is smaller than the stream it has.
bool replace_picture(fz_context* ctx, pdf_document* pdf, int number, const ShrunkPicture& picture) {
    bool replaced = false;
    pdf_obj* object = nullptr;
    fz_buffer* buffer = nullptr;
    detail::guarded(ctx, [&] {
        fz_try(ctx) {
            object = pdf_new_indirect(ctx, pdf, number, 0);
            const int length = pdf_dict_get_int(ctx, object, PDF_NAME(Length));
            if (pdf_is_stream(ctx, object) && length > 0 && picture.stream.size() < length) {
                buffer = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(picture.stream.data()),
                    size_t(picture.stream.size()));
                pdf_update_stream(ctx, pdf, object, buffer, 1);
                pdf_dict_dels(ctx, object, "DL"); // the old stream's decoded length
                switch (picture.encoding) {
                case detail::PictureEncoding::Jpeg:
                    pdf_dict_put(ctx, object, PDF_NAME(Filter), PDF_NAME(DCTDecode));
                    pdf_dict_del(ctx, object, PDF_NAME(DecodeParms));
                    pdf_dict_del(ctx, object, PDF_NAME(Decode));
                    pdf_dict_dels(ctx, object, "Alternates");
                    pdf_dict_del(ctx, object, PDF_NAME(SMaskInData));
                    pdf_dict_put_int(ctx, object, PDF_NAME(Width), picture.width);
                    pdf_dict_put_int(ctx, object, PDF_NAME(Height), picture.height);
                    pdf_dict_put_int(ctx, object, PDF_NAME(BitsPerComponent), 8);
                    pdf_dict_put(ctx, object, PDF_NAME(ColorSpace),
                                 picture.grey ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
                    break;
                case detail::PictureEncoding::CcittG4: {
                    // The same samples: size, colour space and /Decode stay.
                    pdf_dict_put(ctx, object, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
                    pdf_obj* parms = pdf_dict_put_dict(ctx, object, PDF_NAME(DecodeParms), 3);
                    pdf_dict_put_int(ctx, parms, PDF_NAME(K), -1);
                    pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), picture.width);
                    pdf_dict_put_int(ctx, parms, PDF_NAME(Rows), picture.height);
                    break;
                }
                case detail::PictureEncoding::Flate:
                    pdf_dict_put(ctx, object, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                    pdf_dict_del(ctx, object, PDF_NAME(DecodeParms));
                    break;
                }
                replaced = true;
            }
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, buffer);
            pdf_drop_obj(ctx, object);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    return replaced;
}

} // namespace

ShrinkOutcome shrink_pictures(Document& doc, const QString& source, const PictureLevel& level,
                              const WorkProgress& progress) {
    const WorkScope scope(progress);
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    int first_new = 0;
    detail::guarded(ctx, [&] { first_new = pdf_xref_len(ctx, pdf); });
    ShrinkOutcome outcome;
    outcome.inline_pictures = detail::take_out_inline_pictures(doc, progress);
    std::vector<PictureJob> jobs = jobs_for(detail::picture_uses(doc, progress), level.dpi);
    outcome.pictures = int(jobs.size());
    // After the pictures brought down, which take longer: the threads then end together.
    for (const PictureJob& job : detail::bilevel_jobs(ctx, pdf))
        jobs.push_back(job);
    for (PictureJob& job : jobs)
        job.in_memory = job.number >= first_new;
    if (jobs.empty())
        return outcome;
    detail::QualityRange quality;
    quality.most = std::clamp(level.quality, 1, 100);
    quality.least = std::clamp(level.least_quality, 1, quality.most);
    quality.most_visible = level.most_visible;
    PictureThreads threads(source, detail::unlocking_password(doc), jobs, quality);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        progress.step(int(i) + 1, int(jobs.size()));
        ShrunkPicture picture = threads.take(i);
        // The threads' copies of the file do not hold it: made here, on this document.
        if (jobs[i].in_memory)
            picture = jobs[i].bilevel ? detail::shrink_bilevel(ctx, pdf, jobs[i])
                                      : detail::shrink_picture(ctx, pdf, jobs[i], quality);
        if (!picture.stream.isEmpty() && replace_picture(ctx, pdf, jobs[i].number, picture))
            ++(jobs[i].bilevel ? outcome.bilevel : outcome.replaced);
    }
    return outcome;
}

} // namespace engine
