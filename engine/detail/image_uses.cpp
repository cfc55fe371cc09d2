#include "engine/detail/image_uses.h"

#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/work_cookie.h"
#include "engine/document.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace engine::detail {
namespace {

// Beyond this many resource dictionaries and streams a page's walk stops looking: a page that
// names more is a hostile one, and its pictures are left alone.
constexpr int MOST_RESOURCES_A_PAGE = 20000;

// One picture a page may draw, with the image MuPDF loaded for it. The interpreter finds the same
// image in MuPDF's store (keyed by the object) while this one holds it, so the pointer a device
// receives names the object.
struct Loaded {
    fz_image* image;
    int number;
};

struct UseDevice {
    fz_device super;
    const Loaded* loaded; // sorted by image
    std::size_t count;
    std::map<int, PictureUse>* uses;
};

// Plain C under MuPDF's fz_try: looks up and updates, allocating nothing.
void note_image(fz_context*, fz_device* device, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    auto* d = reinterpret_cast<UseDevice*>(device);
    const Loaded* end = d->loaded + d->count;
    const Loaded* found =
        std::lower_bound(d->loaded, end, image, [](const Loaded& l, fz_image* i) { return l.image < i; });
    if (found == end || found->image != image)
        return;
    const auto use = d->uses->find(found->number);
    if (use == d->uses->end())
        return;
    use->second.drawn_width = std::max(use->second.drawn_width, std::hypot(ctm.a, ctm.b));
    use->second.drawn_height = std::max(use->second.drawn_height, std::hypot(ctm.c, ctm.d));
}

class PageWalk {
public:
    PageWalk(fz_context* ctx, pdf_document* pdf, std::map<int, PictureUse>& uses, std::set<int>& masks)
        : ctx_(ctx), pdf_(pdf), uses_(uses), masks_(masks) {}

    // The candidate pictures page `page` may draw, by object number, into `found` (which holds
    // those found so far when it throws engine::Error).
    void pictures(pdf_obj* page, std::vector<int>& found) {
        std::vector<pdf_obj*> stack;
        std::set<int> seen;
        int visited = 0;
        auto push = [&](pdf_obj* object) {
            if (!object)
                return;
            const int number = pdf_to_num(ctx_, object);
            if (number > 0 && !seen.insert(number).second)
                return;
            stack.push_back(object);
        };
        guarded(ctx_, [&] {
            push(pdf_dict_get_inheritable(ctx_, page, PDF_NAME(Resources)));
            pdf_obj* annots = pdf_dict_get(ctx_, page, PDF_NAME(Annots));
            const int n = pdf_array_len(ctx_, annots);
            for (int i = 0; i < n; ++i) {
                pdf_obj* normal =
                    pdf_dict_getl(ctx_, pdf_array_get(ctx_, annots, i), PDF_NAME(AP), PDF_NAME(N), nullptr);
                if (pdf_is_stream(ctx_, normal))
                    push(pdf_dict_get(ctx_, normal, PDF_NAME(Resources)));
                else if (pdf_is_dict(ctx_, normal))
                    for (int k = 0; k < pdf_dict_len(ctx_, normal); ++k)
                        push(pdf_dict_get(ctx_, pdf_dict_get_val(ctx_, normal, k), PDF_NAME(Resources)));
            }
        });
        while (!stack.empty()) {
            pdf_obj* resources = stack.back();
            stack.pop_back();
            if (++visited > MOST_RESOURCES_A_PAGE)
                throw Error("troppe risorse nella pagina");
            guarded(ctx_, [&] { resources_of(resources, found, push); });
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }

private:
    // Plain C under the caller's fz_try.
    template <typename Push> void resources_of(pdf_obj* resources, std::vector<int>& found, Push& push) {
        if (!pdf_is_dict(ctx_, resources))
            return;
        pdf_obj* xobjects = pdf_dict_get(ctx_, resources, PDF_NAME(XObject));
        for (int i = 0; i < pdf_dict_len(ctx_, xobjects); ++i) {
            pdf_obj* x = pdf_dict_get_val(ctx_, xobjects, i);
            if (pdf_name_eq(ctx_, pdf_dict_get(ctx_, x, PDF_NAME(Subtype)), PDF_NAME(Form))) {
                push(pdf_dict_get(ctx_, x, PDF_NAME(Resources)));
            } else if (pdf_name_eq(ctx_, pdf_dict_get(ctx_, x, PDF_NAME(Subtype)), PDF_NAME(Image))) {
                note_masks(x);
                const int number = pdf_to_num(ctx_, x);
                if (number > 0 && candidate(x)) {
                    found.push_back(number);
                    if (!uses_.count(number)) {
                        PictureUse use;
                        use.width = pdf_dict_get_int(ctx_, x, PDF_NAME(Width));
                        use.height = pdf_dict_get_int(ctx_, x, PDF_NAME(Height));
                        uses_.emplace(number, use);
                    }
                }
            }
        }
        pdf_obj* patterns = pdf_dict_get(ctx_, resources, PDF_NAME(Pattern));
        for (int i = 0; i < pdf_dict_len(ctx_, patterns); ++i)
            push(pdf_dict_get(ctx_, pdf_dict_get_val(ctx_, patterns, i), PDF_NAME(Resources)));
        pdf_obj* states = pdf_dict_get(ctx_, resources, PDF_NAME(ExtGState));
        for (int i = 0; i < pdf_dict_len(ctx_, states); ++i)
            push(pdf_dict_getl(ctx_, pdf_dict_get_val(ctx_, states, i), PDF_NAME(SMask), PDF_NAME(G),
                               PDF_NAME(Resources), nullptr));
        pdf_obj* fonts = pdf_dict_get(ctx_, resources, PDF_NAME(Font));
        for (int i = 0; i < pdf_dict_len(ctx_, fonts); ++i)
            push(pdf_dict_get(ctx_, pdf_dict_get_val(ctx_, fonts, i), PDF_NAME(Resources)));
    }

    void note_masks(pdf_obj* image) {
        for (pdf_obj* key : {PDF_NAME(SMask), PDF_NAME(Mask)}) {
            pdf_obj* mask = pdf_dict_get(ctx_, image, key);
            if (pdf_is_stream(ctx_, mask) && pdf_to_num(ctx_, mask) > 0) {
                masks_.insert(pdf_to_num(ctx_, mask));
                uses_.erase(pdf_to_num(ctx_, mask));
            }
        }
    }

    // Eight bits or more a sample, no stencil, no colour key, no alpha of its own, no mask
    // premultiplied into its colours, not known as another picture's mask.
    bool candidate(pdf_obj* image) {
        if (masks_.count(pdf_to_num(ctx_, image)))
            return false;
        if (pdf_dict_get_bool(ctx_, image, PDF_NAME(ImageMask)))
            return false;
        if (pdf_is_array(ctx_, pdf_dict_get(ctx_, image, PDF_NAME(Mask))))
            return false;
        if (pdf_dict_get_int(ctx_, image, PDF_NAME(SMaskInData)) != 0)
            return false;
        if (pdf_dict_get(ctx_, pdf_dict_get(ctx_, image, PDF_NAME(SMask)), PDF_NAME(Matte)))
            return false;
        const bool jpx = pdf_name_eq(ctx_, pdf_dict_get(ctx_, image, PDF_NAME(Filter)), PDF_NAME(JPXDecode));
        const int bits = pdf_dict_get_int(ctx_, image, PDF_NAME(BitsPerComponent));
        if (!jpx && bits < 8)
            return false;
        return pdf_dict_get_int(ctx_, image, PDF_NAME(Width)) > 0 &&
               pdf_dict_get_int(ctx_, image, PDF_NAME(Height)) > 0;
    }

    fz_context* ctx_;
    pdf_document* pdf_;
    std::map<int, PictureUse>& uses_;
    std::set<int>& masks_;
};

// Plain C under the caller's fz_try.
fz_image* load_picture(fz_context* ctx, pdf_document* pdf, int number) {
    pdf_obj* object = pdf_new_indirect(ctx, pdf, number, 0);
    fz_image* image = nullptr;
    fz_var(image);
    fz_try(ctx) {
        image = pdf_load_image(ctx, pdf, object);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return image;
}

// Holds the images loaded for one page and drops them on every path.
class LoadedImages {
public:
    explicit LoadedImages(fz_context* ctx) : ctx_(ctx) {}
    ~LoadedImages() {
        for (const Loaded& l : loaded_)
            fz_drop_image(ctx_, l.image);
    }
    LoadedImages(const LoadedImages&) = delete;
    LoadedImages& operator=(const LoadedImages&) = delete;

    // Loads picture `number`; false when MuPDF cannot (the picture is then left alone).
    bool load(pdf_document* pdf, int number) {
        fz_image* image = nullptr;
        try {
            guarded(ctx_, [&] { image = load_picture(ctx_, pdf, number); });
        } catch (const Error&) {
            return false;
        }
        if (!image)
            return false;
        loaded_.push_back({image, number});
        return true;
    }

    const std::vector<Loaded>& sorted() {
        std::sort(loaded_.begin(), loaded_.end(),
                  [](const Loaded& a, const Loaded& b) { return a.image < b.image; });
        return loaded_;
    }

private:
    fz_context* ctx_;
    std::vector<Loaded> loaded_;
};

// Runs page `index` through the noting device. Throws engine::Error (OverBudget, Cancelled too).
void walk_page(fz_context* ctx, pdf_document* pdf, int index, const std::vector<Loaded>& loaded,
               std::map<int, PictureUse>& uses) {
    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const PageOwner page(raw_page);
    refuse_picture_bombs(ctx, page.get());
    WorkCookie cookie(page_work_budget());
    fz_cookie* raw_cookie = cookie.get();
    fz_page* p = page.get();
    UseDevice* device = nullptr;
    try {
        cookie.run(ctx, [&] {
            device = fz_new_derived_device(ctx, UseDevice);
            device->super.fill_image = note_image;
            device->loaded = loaded.data();
            device->count = loaded.size();
            device->uses = &uses;
            run_readable_page(ctx, p, &device->super, fz_identity, raw_cookie);
            fz_close_device(ctx, &device->super);
        });
    } catch (...) {
        fz_drop_device(ctx, device ? &device->super : nullptr);
        throw;
    }
    fz_drop_device(ctx, &device->super);
}

} // namespace

std::map<int, PictureUse> picture_uses(Document& doc, const WorkProgress& progress) {
    fz_context* ctx = context();
    pdf_document* pdf = pdf_of(doc);
    const int pages = doc.page_count();
    std::map<int, PictureUse> uses;
    std::set<int> masks;
    PageWalk walk(ctx, pdf, uses, masks);
    for (int i = 0; i < pages; ++i) {
        progress.step(i + 1, pages);
        std::vector<int> pictures;
        try {
            walk.pictures(page_object(doc, i), pictures);
            if (pictures.empty())
                continue;
            LoadedImages loaded(ctx);
            for (int number : pictures)
                if (!loaded.load(pdf, number))
                    uses[number].unknown = true;
            walk_page(ctx, pdf, i, loaded.sorted(), uses);
        } catch (const Cancelled&) {
            throw;
        } catch (const Error&) {
            // The page's pictures keep what they are: how large it draws them is not known.
            for (int number : pictures)
                uses[number].unknown = true;
        }
    }
    // A picture found to be another's mask after it was first seen is left alone as well.
    for (int number : masks)
        uses.erase(number);
    return uses;
}

} // namespace engine::detail
