#pragma once
// The questions of "✂ Dividi / Estrai": which pages, and whether one file per page.

#include <QDialog>

class QCheckBox;
class QSpinBox;

// The dialog's choices as values; page numbers are 1-based.
struct SplitOptions {
    int start = 1;
    int end = 1;
    bool single_pages = false; // one file per page into a folder, else one extract
    bool operator==(const SplitOptions&) const = default;

    // The lowest page either end takes; the highest is the document's last.
    static constexpr int PAGE_LOW = 1;
    // The choice between the two ways, as the dialog words it.
    static constexpr const char* SINGLE_PAGES_CHOICE = "Salva ogni pagina come file singolo";
};

namespace ops {

// The choices as the split uses them: the range in order, whichever end the user gave first.
SplitOptions checked_split_options(SplitOptions options);

} // namespace ops

class SplitDialog : public QDialog {
    Q_OBJECT
public:
    // Both page numbers (1-based) range over 1 to `max_page`; they are independent, so `start`
    // may end above `end` and the caller orders them.
    SplitDialog(int max_page, QWidget* parent = nullptr);

    QSpinBox* start;
    QSpinBox* end;
    QCheckBox* single_pages;

    // The values shown; set_options shows them, each page kept within 1 to `max_page`.
    SplitOptions options() const;
    void set_options(const SplitOptions& options);
};
