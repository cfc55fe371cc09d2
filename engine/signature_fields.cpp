#include "engine/signature_fields.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/error.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

constexpr int MAX_DEPTH = 64;
constexpr int MAX_FIELDS = 100000;

struct PendingField {
    pdf_obj* field;
    pdf_obj* inherited_type; // the /FT of the nearest parent that has one, or null
    int depth;
};

} // namespace

bool has_signed_signature(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);

    pdf_obj* fields = nullptr;
    int count = 0;
    detail::guarded(ctx, [&] {
        fields = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm/Fields");
        count = pdf_array_len(ctx, fields);
    });

    std::vector<PendingField> pending;
    for (int i = std::min(count, MAX_FIELDS) - 1; i >= 0; --i) {
        pdf_obj* field = nullptr;
        detail::guarded(ctx, [&] { field = pdf_array_get(ctx, fields, i); });
        pending.push_back({field, nullptr, 0});
    }

    // Fields are indirect objects in any sound file; one reached a second time is part of a loop
    // or a shared subtree and is not read again.
    std::unordered_set<int> seen;
    int visited = 0;
    while (!pending.empty() && visited < MAX_FIELDS) {
        const PendingField next = pending.back();
        pending.pop_back();
        ++visited;

        int number = 0;
        bool is_dict = false;
        pdf_obj* type = nullptr;
        bool signed_value = false;
        pdf_obj* kids = nullptr;
        int kid_count = 0;
        detail::guarded(ctx, [&] {
            number = pdf_to_num(ctx, next.field);
            is_dict = pdf_is_dict(ctx, next.field);
            if (is_dict) {
                type = pdf_dict_get(ctx, next.field, PDF_NAME(FT));
                if (!type)
                    type = next.inherited_type;
                signed_value = pdf_name_eq(ctx, type, PDF_NAME(Sig)) &&
                               pdf_is_dict(ctx, pdf_dict_get(ctx, next.field, PDF_NAME(V)));
                kids = pdf_dict_get(ctx, next.field, PDF_NAME(Kids));
                kid_count = pdf_array_len(ctx, kids);
            }
        });
        if (!is_dict || (number > 0 && !seen.insert(number).second))
            continue;
        if (signed_value)
            return true;
        if (next.depth + 1 >= MAX_DEPTH)
            continue;
        // Only as many kids as the bound can still read are kept waiting, the first ones.
        const int room = MAX_FIELDS - visited - int(pending.size());
        for (int i = std::min(kid_count, std::max(room, 0)) - 1; i >= 0; --i) {
            pdf_obj* kid = nullptr;
            detail::guarded(ctx, [&] { kid = pdf_array_get(ctx, kids, i); });
            pending.push_back({kid, type, next.depth + 1});
        }
    }
    return false;
}

} // namespace engine
