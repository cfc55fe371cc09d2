// The longest the window goes without handling events while an operation or an opening runs, the
// operation driven through the main window as a user would: opening long documents, rotating
// every page, a watermark on every page, searching every page, compressing, protecting, merging. No reference tool does this job: the figure stands beside
// the 50 ms a window may take to answer without feeling frozen.
// Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "bench/ui_gap.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>

#include <string>

namespace {

// Answers the rotation's, the watermark's and the search's questions; every other one as
// FilePrompt does.
class GapPrompt : public FilePrompt {
public:
    QString save_as; // where the whole-file operations write
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return save_as;
    }
    // A merge of the document with itself.
    QStringList open_files(QWidget*, const QString&, const QString&, const QString&) override {
        return {path, path};
    }
    SaveChoice save_changes(QWidget*, const QString&, const QString&, const QString&) override {
        return SaveChoice::Discard;
    }
    std::optional<QString> item(QWidget*, const QString&, const QString&, const QStringList&, int) override {
        return QString("90");
    }
    std::optional<QString> text(QWidget*, const QString& title, const QString&, bool, const QString&) override {
        return title == "Pagine" ? QString("tutte") : QString("assente");
    }
    // The watermark's dialog with its own defaults; no other dialog is run.
    int run(QDialog& dialog) override {
        return dialog.inherits("WatermarkDialog") ? QDialog::Accepted : QDialog::Rejected;
    }
    void message(QWidget*, MessageKind kind, const QString& title, const QString& text) override {
        if (kind != MessageKind::Information)
            failure = title + ": " + text;
    }
};

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::figure("ui_gap_reference_ms", 50);
    for (int pages : {2000, 20000, 100000}) {
        const QString path = dir.filePath(QString("pagine_%1.pdf").arg(pages));
        write_pdf(path, bench::mixed_pages(pages));
        auto owned = std::make_unique<GapPrompt>();
        GapPrompt& prompt = *owned;
        prompt.path = path;
        MainWindow window(std::move(owned));
        window.show();
        const std::string prefix = std::to_string(pages) + "_pages";
        const auto measure = [&](const char* name, const std::function<void()>& operation) {
            prompt.failure.clear();
            const double gap = bench::longest_ui_gap_ms([&] {
                operation();
                // The opening goes on after the call returns: the page list and the measuring.
                QElapsedTimer settle;
                settle.start();
                while (settle.elapsed() < 1500 || !window.viewer->geometry_complete())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            });
            if (!prompt.failure.isEmpty())
                bench::note(qPrintable(prompt.failure));
            bench::figure((std::string(name) + "_" + prefix + "_longest_ui_gap_ms").c_str(), gap);
        };
        measure("open", [&] { window.open_pdf(); });
        // A second opening replaces the document on show.
        measure("open_again", [&] { window.open_pdf(); });
        // Every page's work runs on a thread of its own; the hundred-thousand-page document is
        // there for the opening.
        if (pages > 20000)
            continue;
        measure("rotate_all", [&] { window.rotate_pages(); });
        measure("watermark_all", [&] { window.watermark_pdf(); });
        measure("search", [&] { window.search_text(); });
        // The whole-file operations, each writing a new base document.
        const auto writing = [&](const char* name, const std::function<void()>& operation) {
            prompt.save_as = dir.filePath(QString("%1_%2.pdf").arg(name).arg(pages));
            measure(name, operation);
        };
        writing("compress", [&] { window.compress_pdf(); });
        writing("protect", [&] { window.protect_pdf(); });
        writing("merge_with_itself", [&] { window.merge_pdf(); });
    }
    return 0;
}
