#pragma once
// The text of the pages near the page view, for selecting and copying it.

#include "engine/secret.h"
#include "engine/work_budget.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace engine {

// What a drag over a page selects: a box per piece of line it covers, in points from the page's
// top-left corner as MuPDF bounds it (its rotation and crop applied, y downwards), and its text.
struct TextSelection {
    QList<QRectF> boxes;
    QString text;
};

// A MuPDF context of its own and a copy of a PDF opened with it, used on the thread that made it
// (the page view's selection thread). Each page's structured text is read once, when a selection first
// touches it, within a budget, and kept until keep_only() lets it go. Failures throw engine::Error.
class SelectableText {
public:
    // Opens the PDF at `path`, unlocked with `password` (PasswordRequired when that fails). Only
    // the file's header and its protection are read; the pages are found when first selected on.
    // `numbers`, when given, are the pages as another copy of the file read them
    // (page_object_numbers): they are taken instead of reading the page tree again.
    SelectableText(const QString& path, const Secret& password, std::vector<int> numbers = {});
    ~SelectableText();
    SelectableText(const SelectableText&) = delete;
    SelectableText& operator=(const SelectableText&) = delete;

    // The text between `from` and `to` (points from page `index`'s top-left corner), in the page's
    // reading order, as MuPDF selects it; nothing for a page without text or that cannot be read.
    TextSelection select(int index, const QPointF& from, const QPointF& to, const WorkBudget& budget);
    // Every character of page `index`.
    TextSelection select_all(int index, const WorkBudget& budget);
    // Drops the text of every page but those listed.
    void keep_only(const std::vector<int>& pages);
    // Whether page `index`'s text is held now.
    bool holds(int index) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class Document;
// Whether the protection of `doc` (opened and unlocked) lets its text be copied.
bool copy_allowed(const Document& doc);

} // namespace engine
