/*
 * Draws the document's pages on new sheets and then makes those sheets its page list. A first pass
 * turns a placed page into a form, draws it through a matrix into its cell and moves its
 * annotations, recording under the old page's object number where it landed. A second pass reads
 * those records to lead links, bookmarks, named destinations and the opening action to the sheets.
 * That pass still has to find the old pages' numbers, so the page list is exchanged after it and
 * the old pages become null last of all.
 */
#include "engine/imposition.h"

#include "engine/detail/context.h"
#include "engine/detail/destinations.h"
#include "engine/detail/document_access.h"
#include "engine/detail/held_destinations.h"
#include "engine/detail/kept_outline.h"
#include "engine/detail/page_form.h"
#include "engine/detail/page_list_edit.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/sheet_placement.h"
#include "engine/error.h"
#include "engine/page_lookup.h"

#include <QByteArray>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

// A number as a content stream takes it: no exponent, which PDF has no syntax for.
QByteArray number_text(float value) {
    QByteArray text = QByteArray::number(double(value), 'f', 5);
    // Trailing zeros go while a point is left, so 0.50000 gives "0.5" and 100.00000 stops at "100"
    // once the point itself is chopped.
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    // A tiny negative such as -0.000001 rounds to "-0.00000" and is trimmed to "-0".
    return text == "-0" ? QByteArray("0") : text;
}

} // namespace

void impose_pages(Document& doc, const std::vector<Sheet>& sheets, const WorkProgress& progress) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const int count = doc.page_count();
    // Runs before any object is touched, so a bad page number leaves the document as it was. -1
    // passes, being a blank cell.
    for (const Sheet& sheet : sheets)
        for (const PlacedPage& placed : sheet.pages)
            if (placed.page >= count || placed.page < -1)
                throw Error(QString("il documento non ha la pagina %1").arg(placed.page + 1).toStdString());

    detail::KeptObjects& old_pages = detail::kept_pages(doc);
    // Borrowed pointers, with no reference taken.
    std::vector<pdf_obj*> old_list(old_pages.data(), old_pages.data() + old_pages.size());
    detail::PageNumbers old_numbers;
    // Filled for all the sheets before the first is made, because a link on sheet 0 may lead to a
    // page placed on sheet 3. emplace keeps the first entry: a page on sheets 1 and 4 stays at 1.
    std::unordered_map<int, int> sheet_of; // old page's object number → the sheet it is first on
    for (size_t s = 0; s < sheets.size(); ++s)
        for (const PlacedPage& placed : sheets[s].pages)
            if (placed.page >= 0) {
                const int number = detail::number_of(ctx, old_list[size_t(placed.page)]);
                if (number)
                    sheet_of.emplace(number, int(s));
            }
    // Takes in the pages placed nowhere too, since they must also become null at the end.
    for (pdf_obj* page : old_list) {
        const int number = detail::number_of(ctx, page);
        if (number)
            old_numbers.insert(number);
    }

    detail::KeptObjects forms;
    // Raw pointers, kept alive by `forms`.
    std::unordered_map<int, pdf_obj*> form_of; // page index → its form
    detail::KeptObjects made;                  // the sheets, in order
    // Each sheet's annotations; a link with the sheet it leads to (-1: none, a web address say).
    struct Moved {
        pdf_obj* annot;
        bool link;
        int to;
    };
    // Indexed as `sheets` is. The annotation pointers inside are kept alive by `annots_kept`, not
    // by this table.
    std::vector<std::vector<Moved>> moved(sheets.size());
    std::vector<bool> annotations_moved(size_t(count), false);
    // Shared by all the sheets, so an annotation that two pages list is caught even when they lie
    // on different sheets.
    detail::PageNumbers annotations_seen;
    detail::KeptObjects annots_kept;
    // Where each page placed first lies: its sheet, its map onto it and its area there.
    struct Placement {
        // An index into `made`, which gets one entry for each sheet in the same order.
        int sheet;
        fz_matrix to_sheet;
        fz_rect area;
    };
    std::unordered_map<int, Placement> placement_of;

    // Each page found by its number while the sheets are made: a walk of a long flat tree for
    // every page is quadratic. The tree itself changes only after.
    std::optional<PagesByNumber> numbered(std::in_place, doc);
    for (size_t s = 0; s < sheets.size(); ++s) {
        progress.step(int(s) + 1, int(sheets.size()));
        const Sheet& sheet = sheets[s];
        const float sheet_height = float(sheet.size.height());
        QByteArray content;
        pdf_obj* xobjects = nullptr;
        // The one of these three that holds a reference of its own; `xobjects` and `annots` point
        // inside other dictionaries and must not be dropped.
        pdf_obj* resources = nullptr;
        pdf_obj* annots = nullptr;
        int placed_number = 0;
        for (const PlacedPage& placed : sheet.pages) {
            if (placed.page < 0)
                continue;
            pdf_obj* page = old_list[size_t(placed.page)];
            fz_rect shown{};
            fz_matrix page_ctm = fz_identity;
            fz_page* loaded = nullptr;
            detail::guarded(ctx, [&] {
                loaded = pdf->fwd_page_map ? detail::load_numbered_page(ctx, pdf, page, placed.page)
                                           : fz_load_page(ctx, &pdf->super, placed.page);
            });
            // Releases the loaded page when this turn of the loop ends, also through the
            // `continue`s below.
            const detail::PageOwner owner(loaded);
            detail::guarded(ctx, [&] {
                pdf_page_transform(ctx, reinterpret_cast<pdf_page*>(loaded), &shown, &page_ctm);
            });
            // The page as shown is `size` points; fitted whole into the cell, centred.
            const fz_rect turned = fz_transform_rect(shown, page_ctm);
            const double width = turned.x1 - turned.x0, height = turned.y1 - turned.y0;
            // A page without area would make the scale divide by zero. Its cell stays blank and
            // its annotations are not moved.
            if (width <= 0 || height <= 0)
                continue;
            const QRectF cell = placed.cell;
            // The smaller ratio lets the page fit whole. A 600 × 800 page in a 400 × 400 cell at
            // 0, 0 takes min(0.67, 0.5) = 0.5, is drawn 300 × 400, and gets left = 50 and top = 0
            // when its own corner is at the origin. The last term of `left` and `top` takes away a
            // corner that is not.
            const double scale = std::min(cell.width() / width, cell.height() / height);
            const double left = cell.x() + (cell.width() - scale * width) / 2 - scale * turned.x0;
            const double top = cell.y() + (cell.height() - scale * height) / 2 - scale * turned.y0;
            // fz_concat applies its first matrix first: page space to the page as shown with y
            // downwards, then scale, then the move into the cell. The last step turns y upwards
            // again, as PDF has it: on a sheet 842 high, a point 100 from the top ends at y = 742.
            fz_matrix to_sheet = fz_concat(page_ctm, fz_scale(float(scale), float(scale)));
            to_sheet = fz_concat(to_sheet, fz_translate(float(left), float(top)));
            to_sheet = fz_concat(to_sheet, fz_make_matrix(1, 0, 0, -1, 0, sheet_height));

            // A page placed more than once shares one form, drawn through a different matrix each
            // time.
            auto known = form_of.find(placed.page);
            pdf_obj* form = known == form_of.end() ? nullptr : known->second;
            if (!form) {
                detail::guarded(ctx, [&] { form = detail::page_form(ctx, pdf, page, shown); });
                forms.keep(ctx, form);
                // `forms` has its own reference by now, so the pointer stays good after this drop.
                pdf_drop_obj(ctx, form);
                form_of.emplace(placed.page, form);
            }
            // Counted anew on each sheet: the name has to be unique within that sheet's resources
            // and nowhere else.
            const QByteArray name = "ZkP" + QByteArray::number(placed_number++);
            // q and Q close the matrix in; without them the next page's cm would be multiplied
            // onto this one.
            content += "q " + number_text(to_sheet.a) + ' ' + number_text(to_sheet.b) + ' ' +
                       number_text(to_sheet.c) + ' ' + number_text(to_sheet.d) + ' ' +
                       number_text(to_sheet.e) + ' ' + number_text(to_sheet.f) + " cm /" + name + " Do Q\n";
            detail::guarded(ctx, [&] {
                if (!resources) {
                    resources = pdf_new_dict(ctx, pdf, 1);
                    xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
                }
                pdf_dict_puts(ctx, xobjects, name.constData(), form);
            });

            // An annotation has a single rectangle and can lie in one place, so a page's second
            // placement gets the drawing alone. This also keeps `placement_of` at the first
            // placement.
            if (annotations_moved[size_t(placed.page)])
                continue;
            annotations_moved[size_t(placed.page)] = true;
            const int page_number = detail::number_of(ctx, page);
            if (page_number)
                placement_of.emplace(page_number,
                                     Placement{int(s), to_sheet, fz_transform_rect(shown, to_sheet)});
            // The page's annotations, each moved onto the sheet where the page now lies.
            pdf_obj* page_annots = nullptr;
            int n = 0;
            detail::tolerant(ctx, [&] {
                page_annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
                n = pdf_array_len(ctx, page_annots);
            });
            for (int i = 0; i < n; ++i) {
                pdf_obj* annot = nullptr;
                bool link = false;
                detail::tolerant(ctx, [&] {
                    annot = pdf_array_get(ctx, page_annots, i);
                    if (!pdf_is_dict(ctx, annot))
                        annot = nullptr;
                    else
                        link = pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link));
                });
                // 0 stands for an annotation written directly in the array. Without a number it
                // cannot be recognised as a duplicate, so it skips that test.
                const int number = annot ? detail::number_of(ctx, annot) : 0;
                // One listed twice, or on two pages, is moved once.
                if (!annot || (number && !annotations_seen.insert(number).second))
                    continue;
                int to_sheet_index = -1;
                if (link) {
                    // 0 means the link leads to no page of the document, and it is kept with -1. A
                    // link skipped below vanishes with the old page's array.
                    const int target = detail::destination_page(ctx, pdf, annot);
                    const auto leads = sheet_of.find(target);
                    if (target && leads == sheet_of.end())
                        continue; // leads to a page no sheet holds
                    to_sheet_index = target ? leads->second : -1;
                }
                pdf_obj* added = nullptr;
                detail::guarded(ctx, [&] {
                    detail::place_annotation(ctx, pdf, annot, to_sheet);
                    // A sheet lists its annotations by reference.
                    if (!number)
                        added = pdf_add_object(ctx, pdf, annot);
                });
                // The new reference is ours until `annots_kept` has taken its own, so a failure in
                // between must release it here.
                if (added) {
                    try {
                        annots_kept.keep(ctx, added);
                    } catch (...) {
                        pdf_drop_obj(ctx, added);
                        throw;
                    }
                    pdf_drop_obj(ctx, added);
                    annot = added;
                } else {
                    // The pointer belongs to the old page's array, which is deleted after this
                    // loop; without a reference of its own it would dangle.
                    annots_kept.keep(ctx, annot);
                }
                moved[s].push_back({annot, link, to_sheet_index});
            }
            // Off the old page, whose widgets would otherwise leave the form with it.
            if (n > 0)
                detail::guarded(ctx, [&] { pdf_dict_del(ctx, page, PDF_NAME(Annots)); });
        }
        pdf_obj* sheet_page = nullptr;
        fz_buffer* buffer = nullptr;
        const QByteArray bytes = content;
        const fz_rect media = fz_make_rect(0, 0, float(sheet.size.width()), sheet_height);
        const auto& annotations = moved[s];
        try {
            detail::guarded(ctx, [&] {
                // A sheet of blank cells has made no resources yet; it becomes an empty page.
                if (!resources)
                    resources = pdf_new_dict(ctx, pdf, 0);
                buffer = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
                // Creates the page object without entering it in the page tree, so old page
                // indexes stay valid for the sheets still to come. The box starts at 0, 0, which
                // the flip in `to_sheet` relies on.
                sheet_page = pdf_add_page(ctx, pdf, media, 0, resources, buffer);
                if (!annotations.empty()) {
                    annots = pdf_dict_put_array(ctx, sheet_page, PDF_NAME(Annots), int(annotations.size()));
                    const int sheet_number = pdf_to_num(ctx, sheet_page);
                    for (const Moved& one : annotations) {
                        pdf_array_push(ctx, annots, one.annot);
                        // A reference of its own: MuPDF's count of a shared one stops at 32,767.
                        pdf_dict_put_drop(ctx, one.annot, PDF_NAME(P),
                                          pdf_new_indirect(ctx, pdf, sheet_number, 0));
                    }
                }
            });
        } catch (...) {
            // Whatever was not made yet is still null, which MuPDF's drop functions accept.
            fz_drop_buffer(ctx, buffer);
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, sheet_page);
            throw;
        }
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, resources);
        made.keep(ctx, sheet_page);
        pdf_drop_obj(ctx, sheet_page);
    }
    // Ends the lookup by number before the page list is exchanged.
    numbered.reset();
    // The last point where the work can be stopped: from here on it runs to the end.
    progress.check();

    // The links and bookmarks to pages now lead to where those pages lie on their sheets.
    const auto repoint = [&](pdf_obj* item, int target, pdf_obj* dest) {
        // Without a placement or an explicit destination the item is left as it is.
        const auto placement = target > 0 ? placement_of.find(target) : placement_of.end();
        if (placement == placement_of.end() || !dest)
            return;
        const Placement& where = placement->second;
        detail::guarded(ctx, [&] {
            // Built before /A is deleted, since `dest` may lie inside that action and go with it.
            pdf_obj* placed = detail::sheet_destination(ctx, pdf, dest, made[size_t(where.sheet)],
                                                        where.to_sheet, where.area);
            // /A and /Dest may not stand together in one item, so the old action has to go.
            pdf_dict_del(ctx, item, PDF_NAME(A));
            pdf_dict_put_drop(ctx, item, PDF_NAME(Dest), placed);
        });
    };
    for (const auto& annotations : moved)
        for (const Moved& one : annotations) {
            // Web addresses and the like carry -1 and keep their action.
            if (!one.link || one.to < 0)
                continue;
            pdf_obj* dest = nullptr;
            int target = 0;
            // Asked again because the destination itself is needed now, and the sheet it leads to
            // may not have existed when the link was moved.
            detail::guarded(ctx, [&] { target = detail::destination_page(ctx, pdf, one.annot, &dest); });
            repoint(one.annot, target, dest);
        }
    for (const detail::OutlineEntry& entry : detail::read_outline(ctx, pdf))
        if (entry.item)
            repoint(entry.item, entry.page, entry.explicit_dest);
    // So do the named destinations and the opening action.
    for (const detail::HeldDestination& place : detail::held_destinations(ctx, pdf)) {
        pdf_obj* dest = nullptr;
        int target = 0;
        detail::tolerant(ctx, [&] {
            dest = detail::held_destination(ctx, place);
            // An explicit destination names its page in the first entry. Anything but a reference
            // there leaves `target` at 0, and the place unchanged.
            pdf_obj* page = pdf_array_get(ctx, dest, 0);
            if (pdf_is_indirect(ctx, page))
                target = pdf_to_num(ctx, page);
        });
        const auto placement = target > 0 ? placement_of.find(target) : placement_of.end();
        if (placement == placement_of.end())
            continue;
        const Placement& where = placement->second;
        detail::guarded(ctx, [&] {
            detail::replace_held_destination(ctx, place,
                                             detail::sheet_destination(ctx, pdf, dest,
                                                                       made[size_t(where.sheet)],
                                                                       where.to_sheet, where.area));
        });
    }
    // Has to come before the next call, which moves `made` away.
    detail::forget_removed_pages(ctx, pdf, made, old_list, old_numbers);
    detail::hold_pages(ctx, doc, std::move(made));
    // Whatever else still names an old page (a destination to a page placed nowhere, the
    // structure tree) now names nothing, so saving does not keep the page as an orphan.
    for (int number : old_numbers)
        detail::guarded(ctx, [&] { pdf_update_object(ctx, pdf, number, PDF_NULL); });
}

} // namespace engine
