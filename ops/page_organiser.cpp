#include "ops/page_organiser.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_arrangement.h"
#include "engine/page_rotation.h"
#include "engine/page_writer.h"
#include "engine/save.h"
#include "ops/kept_protection.h"
#include "ops/page_files.h"

#include <QStringList>

#include <algorithm>

namespace {

// The organised document is saved as the page files are: what was left behind is dropped and the
// rest renumbered; the edits copy nothing that a search for duplicates would find.
const engine::SaveOptions ORGANISED_OPTIONS = PAGE_FILE_OPTIONS;

// The selection ascending, each page once, every page inside the document.
std::vector<bool> marks(int count, const std::vector<int>& selected) {
    // A negative count is raised to 0, since converted to size_t it would ask for an enormous
    // vector; every index is then refused below.
    std::vector<bool> chosen(size_t(std::max(count, 0)), false);
    for (int index : selected) {
        if (index < 0 || index >= count)
            throw engine::Error(QString("pagina %1 inesistente: il documento ha %2 pagine")
                                    .arg(index + 1)
                                    .arg(count)
                                    .toStdString());
        // A page listed twice just sets the same flag again, so duplicates and input order vanish
        // here.
        chosen[size_t(index)] = true;
    }
    return chosen;
}

// The arrangement is made in doc itself before writing, so if the save fails doc already holds the
// new order.
void save(engine::Document& doc, const std::vector<int>& order, const QString& target) {
    engine::arrange_pages(doc, order);
    engine::save_document(doc, target, ORGANISED_OPTIONS);
}

} // namespace

namespace ops {

std::vector<int> order_without(int count, const std::vector<int>& selected) {
    const std::vector<bool> chosen = marks(count, selected);
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        if (!chosen[size_t(i)])
            order.push_back(i);
    return order;
}

std::vector<int> order_moving(int count, const std::vector<int>& selected, int before) {
    const std::vector<bool> chosen = marks(count, selected);
    // A target past either end becomes that end: with 5 pages, 9 means after the last and -3
    // before the first.
    before = std::clamp(before, 0, count);
    std::vector<int> order;
    order.reserve(size_t(count));
    // `before` counts in the old numbering, so no shift is needed for selected pages ahead of it.
    // With 5 pages, {1, 3} moved before 3: this loop gives 0, 2, the next adds 1, 3 and the last
    // adds 4.
    for (int i = 0; i < before; ++i)
        if (!chosen[size_t(i)])
            order.push_back(i);
    for (int i = 0; i < count; ++i)
        if (chosen[size_t(i)])
            order.push_back(i);
    for (int i = before; i < count; ++i)
        if (!chosen[size_t(i)])
            order.push_back(i);
    return order;
}

std::vector<int> order_duplicating(int count, const std::vector<int>& selected) {
    const std::vector<bool> chosen = marks(count, selected);
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
        order.push_back(i);
        if (chosen[size_t(i)])
            order.push_back(i);
    }
    return order;
}

int place_in(const std::vector<int>& order, int index) {
    const auto found = std::find(order.begin(), order.end(), index);
    return found == order.end() ? -1 : int(found - order.begin());
}

void delete_pages(engine::Document& doc, const std::vector<int>& selected, const QString& target) {
    const std::vector<int> order = order_without(doc.page_count(), selected);
    // Checked before save, so a refused deletion leaves doc and target alone.
    if (order.empty())
        throw engine::Error(
            "Non si possono eliminare tutte le pagine: il documento deve conservarne almeno una.");
    save(doc, order, target);
}

void move_pages(engine::Document& doc, const std::vector<int>& selected, int before, const QString& target) {
    save(doc, order_moving(doc.page_count(), selected, before), target);
}

void reorder_pages(engine::Document& doc, const std::vector<int>& order, const QString& target) {
    const int count = doc.page_count();
    const std::vector<bool> listed = marks(count, order);
    // Both tests are needed. For 3 pages, {0, 0, 2} has the right length but misses page 1, and
    // {0, 1, 2, 2} names every page but is too long.
    if (order.size() != size_t(count) || std::find(listed.begin(), listed.end(), false) != listed.end())
        throw engine::Error("il nuovo ordine deve elencare ogni pagina una volta");
    save(doc, order, target);
}

void duplicate_pages(engine::Document& doc, const std::vector<int>& selected, const QString& target) {
    save(doc, order_duplicating(doc.page_count(), selected), target);
}

void turn_pages(engine::Document& doc, const std::vector<int>& selected, int degrees, const QString& target) {
    // Called only for its range check, so a bad index throws before the first page is turned. The
    // flags are dropped and the loop walks the list itself, where a page listed twice would turn
    // twice.
    marks(doc.page_count(), selected);
    // A selection of no page would read as "every page" ("tutte" is the empty text's meaning).
    if (selected.empty())
        throw engine::Error("nessuna pagina selezionata");
    // Saved as the other page-list edits are, so turning a few pages of a long document costs what
    // moving them does; the rotation itself is the tool panel's.
    for (int index : selected)
        engine::set_page_rotation(doc, index, engine::page_rotation(doc, index) + degrees);
    engine::save_document(doc, target, ORGANISED_OPTIONS);
}

void insert_pages_from(engine::Document& doc, engine::Document& source, int after, const QString& target) {
    engine::insert_document_pages(doc, source, after);
    engine::save_document(doc, target, ORGANISED_OPTIONS);
}

void extract_selected_pages(const engine::Document& source, const std::vector<int>& selected,
                            const QString& target, const engine::Secret& password) {
    const std::vector<bool> chosen = marks(source.page_count(), selected);
    std::vector<int> pages;
    for (int index = 0; index < int(chosen.size()); ++index)
        if (chosen[size_t(index)])
            pages.push_back(index);
    // All in one call: what they share is written once, and a link from one to another, however
    // far apart they stand in the source, leads to its copy.
    engine::PageWriter writer;
    writer.add_page_list(source, pages);
    writer.write(target, keeping_protection(source, password, PAGE_FILE_OPTIONS));
}

// {7, 0, 2, 5, 4, 6} gives "1,3,5-8". An empty selection gives an empty text, which parse_pages
// reads as every page, so callers must rule that out themselves.
QString selection_text(const std::vector<int>& selected) {
    std::vector<int> pages(selected);
    std::sort(pages.begin(), pages.end());
    // Unique drops only neighbouring equals, hence the sort first; a leftover duplicate would also
    // cut a run in two.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    QStringList items;
    for (size_t i = 0; i < pages.size();) {
        size_t j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
        items << (i == j ? QString::number(pages[i] + 1)
                         : QString("%1-%2").arg(pages[i] + 1).arg(pages[j] + 1));
        i = j + 1;
    }
    return items.join(',');
}

} // namespace ops
