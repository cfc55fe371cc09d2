// Measures "✏️ Modifica PDF" on a long document, each figure beside MuPDF's own tools doing the
// same work on the same file: one text box on page 1000, from the editor's acceptance to the work
// file on show, beside `mutool clean -gggg -z` (the same garbage collection and compression, so
// the floor of any save); and the preview of that page 760 pixels wide beside `mutool draw -w 760`.
// Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "app/application.h"
#include "app/main_window.h"
#include "app/prompt.h"
#include "engine/document.h"
#include "overlay/draggable_text_box.h"
#include "overlay/multi_text_edit_dialog.h"
#include "tests/support/pdf_builder.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

constexpr int PAGES = 2000;
constexpr int PAGE_INDEX = 999;
constexpr int RUNS = 3;

// Answers the editor with one box on page 1000 and starts the clock as it is accepted; the clock
// stops when the operation reports success, once the work file is on show.
class BenchPrompt : public Prompt {
public:
    QElapsedTimer clock;
    double elapsed_ms = -1;
    QString failure;

    QString open_file(QWidget*, const QString&, const QString&) override { return path; }
    QStringList open_files(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString existing_folder(QWidget*, const QString&) override { return {}; }
    std::optional<QString> text(QWidget*, const QString&, const QString&, bool, const QString&) override {
        return std::nullopt;
    }
    std::optional<int> integer(QWidget*, const QString&, const QString&, int, int, int) override {
        return std::nullopt;
    }
    std::optional<QString> item(QWidget*, const QString&, const QString&, const QStringList&, int) override {
        return std::nullopt;
    }
    void message(QWidget*, MessageKind kind, const QString& title, const QString& text) override {
        if (kind == MessageKind::Information && title == "Modifiche applicate")
            elapsed_ms = double(clock.nsecsElapsed()) / 1e6;
        else
            failure = title + ": " + text;
    }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    int run(QDialog& dialog) override {
        auto& editor = dynamic_cast<MultiTextEditDialog&>(dialog);
        editor.page->setValue(PAGE_INDEX + 1);
        editor.text->setPlainText("Approvato il 12/03");
        editor.add_text_box();
        editor.items.last().box->move(200, 300);
        clock.start();
        return QDialog::Accepted;
    }

    QString path;
};

// Wall time of one run of `program` with its output discarded, or a negative value on failure.
double timed_run(const QString& program, const QStringList& args) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode())
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

template <typename Run> double best_of(Run&& run) {
    double best = -1;
    for (int i = 0; i < RUNS; ++i) {
        const double t = run();
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

void print(const char* name, double value) {
    std::printf("%s: %.1f\n", name, value);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    install_font_substitutions();
    QTemporaryDir dir;
    const QString source = dir.filePath("long.pdf");
    QList<PageSpec> pages = pages_of(PAGES);
    for (int i = 0; i < PAGES; i += 3)
        pages[i] = PageSpec{842, 595};
    write_pdf(source, pages);
    const QString mutool = QStandardPaths::findExecutable("mutool");
    if (mutool.isEmpty())
        std::fprintf(stderr, "mutool not found: install mupdf-tools (scripts/setup bench)\n");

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
            MultiTextEditDialog editor(source, PAGES, &window, {}, [&] { return window.open_current(); });
            const double preview = best_of([&] {
                QElapsedTimer clock;
                clock.start();
                editor.render_page(PAGE_INDEX);
                return double(clock.nsecsElapsed()) / 1e6;
            });
            print("preview_page1000_760px_ms", preview);
            std::printf("preview_width_px: %d\n", editor.overlay->width());
        }
        const QString png = dir.filePath("page.png");
        if (!mutool.isEmpty())
            print("mutool_draw_page1000_w760_ms", best_of([&] {
                      return timed_run(mutool, {"draw", "-q", "-w", "760", "-o", png, source,
                                                QString::number(PAGE_INDEX + 1)});
                  }));

        const double edit = best_of([&] {
            window.reset_original();
            prompt.elapsed_ms = -1;
            window.simple_edit_pdf();
            if (!prompt.failure.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(prompt.failure));
            return prompt.elapsed_ms;
        });
        print("text_box_page1000_accept_to_shown_ms", edit);
        std::printf("work_file_pages: %d\n", window.viewer->page_count());
        const QString cleaned = dir.filePath("cleaned.pdf");
        if (!mutool.isEmpty()) {
            const double clean = best_of([&] {
                return timed_run(mutool, {"clean", "-gggg", "-z", source, cleaned});
            });
            print("mutool_clean_gggg_z_ms", clean);
            if (clean > 0 && edit > 0)
                std::printf("text_box_over_mutool_clean: %.2f\n", edit / clean);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "edit_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
