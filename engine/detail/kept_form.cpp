/*
 * Joins the form fields copied from one source to the target document's form. copy_form takes the
 * top-level fields gathered in `roots`, makes the target's AcroForm or merges into the one already
 * there, lets the copier finish, then renames clashing fields and lists them all in the form.
 * `names` carries the names already taken from one call to the next. MuPDF calls run inside
 * `guarded` while strings are built outside, since MuPDF's errors leave by longjmp, which runs no
 * destructors.
 */
#include "engine/detail/kept_form.h"

#include <vector>

namespace engine::detail {

namespace {

// Plain C under the caller's fz_try: the target's form, made on first use from the source's.
pdf_obj* target_form(fz_context* ctx, ObjectCopier& copier, pdf_obj* source_form) {
    pdf_document* dst = copier.target();
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root));
    pdf_obj* form = pdf_dict_get(ctx, catalog, PDF_NAME(AcroForm));
    if (form)
        return form;
    pdf_obj* dict = pdf_new_dict(ctx, dst, 4);
    fz_try(ctx) {
        // Starts empty: copy_form adds the fields once their names are settled.
        pdf_dict_put_array(ctx, dict, PDF_NAME(Fields), 8);
        // The rest of a form (XFA, calculation order) names fields of every page; these hold for all.
        static const char* const kept_keys[] = {"DA", "DR", "NeedAppearances", "Q", "SigFlags"};
        for (const char* key : kept_keys) {
            // A source without a form yields null here, and the target still gets a form to list
            // its fields in.
            pdf_obj* value = pdf_dict_gets(ctx, source_form, key);
            if (value)
                pdf_dict_puts_drop(ctx, dict, key, copier.copy(value));
        }
        pdf_dict_put_drop(ctx, catalog, PDF_NAME(AcroForm), pdf_add_object(ctx, dst, dict));
    }
    // The document holds the added object by its own reference, so this one is dropped on success
    // and failure alike.
    fz_always(ctx) {
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return pdf_dict_get(ctx, catalog, PDF_NAME(AcroForm));
}

// Plain C under the caller's fz_try: a later source's form joins the target's. Resources the
// target lacks are added; where the default appearances differ, the source's fields get its own.
void merge_form(fz_context* ctx, ObjectCopier& copier, pdf_obj* form, pdf_obj* source_form, pdf_obj* roots) {
    // Only ever switched on: one source that needs its appearances rebuilt is enough, and a later
    // one cannot take that back.
    if (pdf_to_bool(ctx, pdf_dict_gets(ctx, source_form, "NeedAppearances")))
        pdf_dict_puts_drop(ctx, form, "NeedAppearances", PDF_TRUE);
    pdf_obj* source_resources = pdf_dict_get(ctx, source_form, PDF_NAME(DR));
    if (pdf_is_dict(ctx, source_resources)) {
        pdf_obj* resources = pdf_dict_get(ctx, form, PDF_NAME(DR));
        if (!pdf_is_dict(ctx, resources))
            resources = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 4);
        // Resources lie two levels deep, a kind such as Font and then a name. Where both forms use
        // a name, the target's entry stays, as fields copied earlier may refer to it.
        for (int i = 0, n = pdf_dict_len(ctx, source_resources); i < n; ++i) {
            pdf_obj* kind = pdf_dict_get_key(ctx, source_resources, i);
            pdf_obj* source_kind = pdf_dict_get_val(ctx, source_resources, i);
            pdf_obj* target_kind = pdf_dict_get(ctx, resources, kind);
            // A kind that is not a dictionary on both sides, such as a ProcSet array, cannot be
            // merged by name and is passed over.
            if (!pdf_is_dict(ctx, source_kind) || (target_kind && !pdf_is_dict(ctx, target_kind)))
                continue;
            if (!target_kind)
                target_kind = pdf_dict_put_dict(ctx, resources, kind, 4);
            for (int k = 0, m = pdf_dict_len(ctx, source_kind); k < m; ++k) {
                pdf_obj* name = pdf_dict_get_key(ctx, source_kind, k);
                if (!pdf_dict_get(ctx, target_kind, name))
                    pdf_dict_put_drop(ctx, target_kind, name,
                                      copier.copy(pdf_dict_get_val(ctx, source_kind, k)));
            }
        }
    }
    pdf_obj* source_da = pdf_dict_get(ctx, source_form, PDF_NAME(DA));
    pdf_obj* da = pdf_dict_get(ctx, form, PDF_NAME(DA));
    if (!source_da)
        return;
    if (!da) {
        pdf_dict_put_drop(ctx, form, PDF_NAME(DA), copier.copy(source_da));
        return;
    }
    // pdf_objcmp gives 0 for equal objects, so equal defaults end here.
    if (!pdf_objcmp(ctx, source_da, da))
        return;
    // Fields inherit /DA from their parents before the form's default, so setting it on the
    // top-level field reaches those below it. A field with its own /DA keeps it.
    for (int i = 0, n = pdf_array_len(ctx, roots); i < n; ++i) {
        pdf_obj* root = pdf_array_get(ctx, roots, i);
        if (!pdf_dict_get(ctx, root, PDF_NAME(DA)))
            pdf_dict_put_drop(ctx, root, PDF_NAME(DA), copier.copy(source_da));
    }
}

} // namespace

void copy_form(fz_context* ctx, ObjectCopier& copier, pdf_obj* roots, std::set<std::string>& names) {
    int count = 0;
    guarded(ctx, [&] { count = pdf_array_len(ctx, roots); });
    // Without fields the target gains no form and `names` stays as it was.
    if (count == 0)
        return;
    pdf_obj* form = nullptr;
    guarded(ctx, [&] {
        pdf_obj* source_form = pdf_dict_getp(ctx, pdf_trailer(ctx, copier.source()), "Root/AcroForm");
        form = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, copier.target()), PDF_NAME(Root)),
                            PDF_NAME(AcroForm));
        // A top-level field has no parent, whatever a looping source said.
        for (int i = 0; i < count; ++i)
            pdf_dict_del(ctx, pdf_array_get(ctx, roots, i), PDF_NAME(Parent));
        if (form)
            merge_form(ctx, copier, form, source_form, roots);
        else
            form = target_form(ctx, copier, source_form);
        // Comes after the last copy made here, including the resources and defaults copied by the
        // two functions above.
        copier.finish();
    });

    // All names are read before any is changed, so that a new name can avoid those of fields
    // further down the list.
    std::vector<std::string> added(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* text = nullptr;
        guarded(ctx,
                [&] { text = pdf_dict_get_text_string(ctx, pdf_array_get(ctx, roots, i), PDF_NAME(T)); });
        added[size_t(i)] = text ? text : "";
    }
    const std::set<std::string> own(added.begin(), added.end());
    // A snapshot, because `names` grows in the loop: two fields of this source that share a name
    // are not taken for a clash with an earlier source.
    const std::set<std::string> earlier = names;
    for (int i = 0; i < count; ++i) {
        std::string& name = added[size_t(i)];
        // PDF readers treat fields of the same full name as one field with one value, so a clash
        // would tie unrelated fields together.
        if (!name.empty() && earlier.count(name)) {
            std::string renamed;
            // The empty string makes the first round run. If "Name" is taken and this source also
            // has "Name_2", the result is "Name_3".
            for (int suffix = 2; renamed.empty() || names.count(renamed) || own.count(renamed); ++suffix)
                renamed = name + "_" + std::to_string(suffix);
            name = renamed;
            guarded(ctx, [&] {
                pdf_dict_put_text_string(ctx, pdf_array_get(ctx, roots, i), PDF_NAME(T), name.c_str());
            });
        }
        // A nameless field is listed as it is and takes no name.
        if (!name.empty())
            names.insert(name);
        // The array takes a reference of its own; `roots` keeps its entries.
        guarded(ctx, [&] {
            pdf_array_push(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields)), pdf_array_get(ctx, roots, i));
        });
    }
}

} // namespace engine::detail
