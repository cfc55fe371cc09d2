// "Oscura testo…" of a word on every page of a 2,000- and a 20,000-page document, through the
// functions the window calls: the marks placed and written (the find bar's search, a mark over each
// place), then applied and the document written anew, each beside `qpdf in out` on the same file,
// the floor of a whole-file rewrite; best of three runs each. Then the same two steps through the
// window on the longer document, as a user runs them from the menu: each from the command to the
// work file shown, with the longest the window went without handling events meanwhile, beside the
// 50 ms a window may take without feeling frozen.
// Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "bench/ui_gap.h"
#include "engine/document.h"
#include "ops/redact.h"
#include "tests/support/pdf_builder.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr int SIZES[] = {2000, 20000};
constexpr int RUNS = 3;
const QString WORD = QStringLiteral("Riservato");

// Opens the document, gives the word to "Oscura testo…" and keeps the metadata; an information box
// (how many places were marked) is no failure.
class RedactPrompt : public FilePrompt {
public:
    std::optional<QString> text(QWidget*, const QString&, const QString&, bool, const QString&) override {
        return WORD;
    }
    int run(QDialog&) override { return 0; }
    void message(QWidget*, MessageKind kind, const QString& title, const QString& text) override {
        if (kind != MessageKind::Information)
            failure = title + ": " + text;
    }
};

// Waits, handling events, until `done` holds; false after two minutes.
template <typename Done> bool wait_for(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString long_document(const QTemporaryDir& dir, int pages) {
    const QString source = dir.filePath(QString("lungo_%1.pdf").arg(pages));
    QList<PageSpec> specs = bench::mixed_pages(pages);
    for (PageSpec& page : specs)
        page.text = "Dato " + WORD + " da togliere";
    write_pdf(source, specs);
    return source;
}

// The functions the window calls, alone, at one length; gives qpdf's time.
double functions(const QTemporaryDir& dir, const QString& source, int pages) {
    std::printf("pages: %d\n", pages);
    const QString marked = dir.filePath("segnato.pdf");
    int places = 0;
    const double mark = bench::best_of(RUNS, [&] {
        return bench::time_ms([&] {
            engine::Document doc = engine::Document::open(source);
            places = ops::write_text_marks(doc, source, {}, WORD, marked);
        });
    });
    bench::count_figure("redact_marks", places);
    bench::figure("redact_mark_ms", mark);
    const QString applied = dir.filePath("oscurato.pdf");
    const double apply = bench::best_of(RUNS, [&] {
        return bench::time_ms([&] {
            engine::Document doc = engine::Document::open(marked);
            ops::write_redactions(doc, false, applied);
        });
    });
    bench::figure("redact_apply_ms", apply);
    const QString qpdf = bench::reference_tool("qpdf", "qpdf");
    double floor = 0;
    if (!qpdf.isEmpty()) {
        floor = bench::best_of(RUNS, [&] {
            return bench::tool_ms(qpdf, {source, dir.filePath("copia.pdf")});
        });
        bench::figure("qpdf_rewrite_floor_ms", floor);
        if (floor > 0)
            bench::figure("redact_apply_over_qpdf_rewrite", apply / floor);
    }
    return floor;
}

// Both steps through the window's menu commands on `source`; false when the window failed.
bool window_steps(const QString& source, int pages, double floor) {
    auto owned = std::make_unique<RedactPrompt>();
    owned->path = source;
    RedactPrompt& prompt = *owned;
    MainWindow window(std::move(owned));
    window.resize(1200, 900);
    window.show();
    window.open_pdf();
    if (!wait_for([&] { return window.viewer->geometry_complete(); }))
        return false;
    bench::figure("ui_gap_reference_ms", 50);
    const auto measure = [&](const std::string& name, void (MainWindow::*command)()) {
        prompt.failure.clear();
        const int steps = window.history().size();
        double took = 0;
        const double gap = bench::longest_ui_gap_ms([&] {
            took = bench::time_ms([&] {
                (window.*command)();
                wait_for([&] { return window.history().size() > steps; });
            });
        });
        const bool done = prompt.failure.isEmpty() && window.history().size() > steps;
        if (!done)
            bench::note(qPrintable("(" + QString::fromStdString(name) + " failed: " + prompt.failure + ")"));
        const std::string prefix = "window_" + name + "_" + std::to_string(pages) + "_pages";
        bench::figure((prefix + "_ms").c_str(), took);
        if (floor > 0)
            bench::figure((prefix + "_over_qpdf_rewrite").c_str(), took / floor);
        bench::figure((prefix + "_longest_ui_gap_ms").c_str(), gap);
        return done;
    };
    return measure("mark", &MainWindow::redact_text) && measure("apply", &MainWindow::apply_redactions);
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        QString longest;
        double floor = 0;
        for (const int pages : SIZES) {
            longest = long_document(dir, pages);
            floor = functions(dir, longest, pages);
        }
        if (!window_steps(longest, SIZES[std::size(SIZES) - 1], floor))
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "redact_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
