// Measures "✏️ Modifica PDF" on a long document, each figure beside a reference tool doing the same
// work on the same file: one text box on page 1000, from the editor's acceptance to the work
// file on show, beside qpdf doing the same job (`qpdf --overlay` of a one-page stamp on page 1000);
// and the preview of that page 760 pixels wide beside `mutool draw -w 760`. Then the same text box
// on page 10,000 of a 20,000-page document, written as an incremental update of the file: from the
// acceptance to the work file on show, and with "📝 Salva con nome" after it (the chain of updates
// written compacted) until "Salvato", with the longest the window went without handling events,
// beside `qpdf --overlay … --to=10000` of the same document.
// Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "app/application.h"
#include "app/main_window.h"
#include "app/page_pictures.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "bench/ui_gap.h"
#include "engine/document.h"
#include "overlay/draggable_text_box.h"
#include "overlay/multi_text_edit_dialog.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

constexpr int PAGES = 2000;
constexpr int PAGE_INDEX = 999;
constexpr int RUNS = 3;
constexpr int LONG_PAGES = 20000;
constexpr int LONG_PAGE_INDEX = 9999;

// Answers the editor with one box on page 1000 and starts the clock as it is accepted; the clock
// stops when the operation reports success, once the work file is on show.
class BenchPrompt : public FilePrompt {
public:
    QElapsedTimer clock;
    double elapsed_ms = -1;
    double saved_ms = -1; // from the acceptance to "Salvato"
    int page_index = PAGE_INDEX;
    QString save_path;

    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override {
        if (kind == MessageKind::Information && title == "Modifiche applicate")
            elapsed_ms = bench::elapsed_ms(clock);
        else if (kind == MessageKind::Information && title == "Salvato")
            saved_ms = bench::elapsed_ms(clock);
        else
            FilePrompt::message(parent, kind, title, text);
    }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return save_path;
    }
    int run(QDialog& dialog) override {
        auto& editor = dynamic_cast<MultiTextEditDialog&>(dialog);
        editor.page->setValue(page_index + 1);
        editor.text->setPlainText("Approvato il 12/03");
        editor.add_text_box();
        editor.items.last().box->move(200, 300);
        clock.start();
        return QDialog::Accepted;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    install_font_substitutions();
    QTemporaryDir dir;
    const QString source = dir.filePath("long.pdf");
    write_pdf(source, bench::letter_with_landscape(PAGES));
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");

    try {
        auto owned = std::make_unique<BenchPrompt>();
        BenchPrompt& prompt = *owned;
        prompt.path = source;
        MainWindow window(std::move(owned));
        window.show();
        window.open_pdf();
        std::printf("pages: %d\n", window.viewer->page_count());

        // The preview as the editor shows a page: open the document, render the page 760 wide.
        {
            MultiTextEditDialog editor(prompt, source, PAGES, &window, current_page_renderer(window));
            const double preview =
                bench::best_of(RUNS, [&] { return bench::time_ms([&] { editor.render_page(PAGE_INDEX); }); });
            bench::figure("preview_page1000_760px_ms", preview);
            std::printf("preview_width_px: %d\n", editor.overlay->width());
        }
        const QString png = dir.filePath("page.png");
        if (!mutool.isEmpty())
            bench::figure("mutool_draw_page1000_w760_ms", bench::best_of(RUNS, [&] {
                              return bench::tool_ms(mutool, {"draw", "-q", "-w", "760", "-o", png, source,
                                                             QString::number(PAGE_INDEX + 1)});
                          }));

        const double edit = bench::best_of(RUNS, [&] {
            window.reset_original();
            prompt.elapsed_ms = -1;
            window.simple_edit_pdf();
            if (!prompt.failure.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(prompt.failure));
            return prompt.elapsed_ms;
        });
        bench::figure("text_box_page1000_accept_to_shown_ms", edit);
        std::printf("work_file_pages: %d\n", window.viewer->page_count());
        // qpdf doing the same job: one page laid over page 1000, one whole process.
        const QString stamp = dir.filePath("stamp.pdf");
        write_pdf(stamp, {PageSpec{612, 792, 0, {}, "Approvato il 12/03", {}}});
        const double overlay = bench::best_of(RUNS, [&] {
            return bench::tool_ms("qpdf", {source, "--overlay", stamp, QString("--to=%1").arg(PAGE_INDEX + 1),
                                           "--", dir.filePath("qpdf_text_box.pdf")});
        });
        bench::figure("qpdf_overlay_page1000_ms", overlay);
        if (overlay > 0 && edit > 0)
            std::printf("text_box_over_qpdf: %.2f\n", edit / overlay);

        // Page 10,000 of 20,000: the edit as an incremental update, then saved as.
        const QString long_source = dir.filePath("long_20000.pdf");
        write_pdf(long_source, bench::mixed_pages(LONG_PAGES));
        prompt.path = long_source;
        prompt.page_index = LONG_PAGE_INDEX;
        prompt.save_path = dir.filePath("saved_20000.pdf");
        // Right after opening, while the view still reads and measures the document.
        prompt.elapsed_ms = -1;
        const double loading_gap = bench::longest_ui_gap_ms([&] {
            window.open_pdf();
            window.simple_edit_pdf();
        });
        bench::figure("text_box_20000_right_after_opening_accept_to_shown_ms", prompt.elapsed_ms);
        bench::figure("text_box_20000_right_after_opening_longest_ui_gap_ms", loading_gap);
        std::printf("long_pages: %d\n", window.viewer->page_count());
        double longest_gap = 0;
        const double long_edit = bench::best_of(RUNS, [&] {
            window.reset_original();
            prompt.elapsed_ms = -1;
            longest_gap = std::max(longest_gap, bench::longest_ui_gap_ms([&] { window.simple_edit_pdf(); }));
            if (!prompt.failure.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(prompt.failure));
            return prompt.elapsed_ms;
        });
        bench::figure("text_box_page10000_of_20000_accept_to_shown_ms", long_edit);
        const double long_saved = bench::best_of(RUNS, [&] {
            window.reset_original();
            prompt.elapsed_ms = prompt.saved_ms = -1;
            longest_gap = std::max(longest_gap, bench::longest_ui_gap_ms([&] {
                                       window.simple_edit_pdf();
                                       window.save_as_pdf();
                                   }));
            if (!prompt.failure.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(prompt.failure));
            return prompt.saved_ms;
        });
        bench::figure("text_box_page10000_of_20000_with_save_as_ms", long_saved);
        bench::figure("text_box_20000_longest_ui_gap_ms", longest_gap);
        const double long_overlay = bench::best_of(RUNS, [&] {
            return bench::tool_ms("qpdf", {long_source, "--overlay", stamp,
                                           QString("--to=%1").arg(LONG_PAGE_INDEX + 1), "--",
                                           dir.filePath("qpdf_text_box_20000.pdf")});
        });
        bench::figure("qpdf_overlay_page10000_of_20000_ms", long_overlay);
        if (long_overlay > 0 && long_saved > 0)
            std::printf("text_box_20000_with_save_as_over_qpdf: %.2f\n", long_saved / long_overlay);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "edit_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
