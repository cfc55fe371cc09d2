// Measures "✍ Firma grafica" on a long document beside MuPDF's own tool doing the same save: one
// written signature on page 1000, from the placement's acceptance to the work file on show,
// beside `mutool clean -gggg -z` of the same file (the same garbage collection and compression,
// the floor of any save). Prints one `name: value` line per figure on standard output; problems go
// to standard error.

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
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");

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
        if (!mutool.isEmpty()) {
            const QString cleaned = dir.filePath("cleaned.pdf");
            const double clean = bench::best_of(RUNS, [&] {
                return bench::tool_ms(mutool, {"clean", "-gggg", "-z", source, cleaned});
            });
            std::printf("mutool_clean_gggg_z_ms: %.1f\n", clean);
            if (clean > 0 && sign > 0)
                std::printf("written_signature_over_mutool_clean: %.2f\n", sign / clean);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sign_bench: %s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
