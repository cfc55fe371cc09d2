// Measures "✍ Firma grafica" on a long document beside qpdf doing the same job: one written
// signature on page 1000, from the placement's acceptance to the work file on show, beside
// `qpdf --overlay` of a one-page stamp on page 1000, one whole process. Prints one `name: value`
// line per figure on standard output; problems go to standard error.

#include "app/application.h"
#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "overlay/signature_dialog.h"
#include "overlay/signature_placement_dialog.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

constexpr int PAGES = 2000;
constexpr int PAGE_NUMBER = 1000;
constexpr int RUNS = 3;

// Chooses a written signature on page 1000 and accepts its placement, starting the clock there.
class BenchPrompt : public FilePrompt {
public:
    QElapsedTimer clock;

    int run(QDialog& dialog) override {
        if (auto* options = dynamic_cast<SignatureDialog*>(&dialog)) {
            options->mode->setCurrentText("Firma scritta");
            options->text->setText("Mario Rossi");
            options->page->setValue(PAGE_NUMBER);
            return QDialog::Accepted;
        }
        clock.start();
        dialog.accept();
        return dialog.result();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    install_font_substitutions();
    QTemporaryDir dir;
    const QString source = dir.filePath("long.pdf");
    write_pdf(source, bench::letter_with_landscape(PAGES));

    try {
        auto owned = std::make_unique<BenchPrompt>();
        BenchPrompt& prompt = *owned;
        prompt.path = source;
        MainWindow window(std::move(owned));
        window.show();
        window.open_pdf();
        std::printf("pages: %d\n", window.viewer->page_count());

        const double sign = bench::best_of(RUNS, [&] {
            window.reset_original();
            prompt.failure.clear();
            window.sign_pdf();
            const double elapsed = bench::elapsed_ms(prompt.clock);
            if (!prompt.failure.isEmpty() || !window.dirty) {
                std::fprintf(stderr, "sign_bench: %s\n", qPrintable(prompt.failure));
                return -1.0;
            }
            return elapsed;
        });
        std::printf("written_signature_page1000_accept_to_shown_ms: %.1f\n", sign);
        std::printf("work_file_pages: %d\n", window.viewer->page_count());
        // qpdf doing the same job: one page laid over page 1000, one whole process.
        const QString stamp = dir.filePath("stamp.pdf");
        write_pdf(stamp, {PageSpec{612, 792, 0, {}, "Mario Rossi", {}}});
        const double overlay = bench::best_of(RUNS, [&] {
            return bench::tool_ms("qpdf", {source, "--overlay", stamp, QString("--to=%1").arg(PAGE_NUMBER),
                                           "--", dir.filePath("qpdf_signed.pdf")});
        });
        std::printf("qpdf_overlay_page1000_ms: %.1f\n", overlay);
        if (overlay > 0 && sign > 0)
            std::printf("written_signature_over_qpdf: %.2f\n", sign / overlay);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sign_bench: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
