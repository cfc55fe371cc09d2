// One annotation and one form field on page 10,000 of a 20,000-page document, through the window
// as a user makes them: a rectangle dragged with "Rettangolo", and a click on a check box. Each
// figure is the time from the release of the mouse to the work file shown (the edit in the
// history and the page view showing it), beside `qpdf in out`, the floor of any whole-file
// rewrite, and the longest the window went without handling events meanwhile, beside the 50 ms
// a window may take without feeling frozen.
// Prints one `name: value` line per figure on standard output; problems go to standard error.
// A page count given as an argument measures a document of that length instead.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/file_prompt.h"
#include "bench/ui_gap.h"
#include "tests/support/form_pdf.h"
#include "view/annotation_layer.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <string>

namespace {

// Opens the document; the edits ask nothing.
class OpeningPrompt : public FilePrompt {
public:
    int run(QDialog&) override { return 0; }
};

void send_mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Waits, handling events, until `done` holds; false after a minute.
template <typename Done> bool wait_for(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const int pages = argc > 1 ? QString(argv[1]).toInt() : 20000;
    const int middle = pages / 2; // page 10,000 of 20,000, from 1

    // The long document with the form's page in its middle, put together by qpdf, which keeps the
    // form's fields with the page they are on.
    const QString plain = dir.filePath("pagine.pdf");
    write_pdf(plain, bench::mixed_pages(pages - 1));
    const QString form = dir.filePath("modulo.pdf");
    {
        QFile file(form);
        if (!file.open(QIODevice::WriteOnly) || file.write(form_pdf()) < 0)
            return 1;
    }
    const QString path = dir.filePath(QString("modulo_%1.pdf").arg(pages));
    if (bench::tool_ms("qpdf",
                       {"--empty", "--pages", plain, QString("1-%1").arg(middle - 1), form, "1", plain,
                        QString("%1-z").arg(middle), "--", path},
                       bench::ToolErrors::Show) < 0)
        return 1;

    bench::figure("ui_gap_reference_ms", 50);
    const double floor = bench::best_of(3, [&] {
        return bench::tool_ms("qpdf", {path, dir.filePath("copia.pdf")});
    });
    bench::figure("qpdf_rewrite_floor_ms", floor);

    auto owned = std::make_unique<OpeningPrompt>();
    owned->path = path;
    FilePrompt& prompt = *owned;
    MainWindow window(std::move(owned));
    window.resize(1200, 900);
    window.show();
    window.open_pdf();
    PDFViewer* viewer = window.viewer;
    view::AnnotationLayer* layer = window.annotation_layer;
    const int index = middle - 1;
    if (!wait_for([&] { return viewer->geometry_complete(); }))
        return 1;
    viewer->goto_page(index);
    if (!wait_for([&] { return layer->items(index) != nullptr; })) {
        bench::note("the page's fields were never read");
        return 1;
    }
    const auto on_screen = [&](QPointF place) {
        return viewer->page_origin(index) + (place * viewer->zoom()).toPoint();
    };

    // From the release to the work file shown, and the longest gap of the window meanwhile.
    const auto measure = [&](const std::string& name, const std::function<void()>& release) {
        prompt.failure.clear();
        const int steps = window.history().size();
        double took = 0;
        const double gap = bench::longest_ui_gap_ms([&] {
            took = bench::time_ms([&] {
                release();
                wait_for([&] { return window.history().size() > steps; });
            });
        });
        if (!prompt.failure.isEmpty() || window.history().size() <= steps)
            bench::note(qPrintable("(" + QString::fromStdString(name) + " failed: " + prompt.failure + ")"));
        bench::figure((name + "_ms").c_str(), took);
        bench::figure((name + "_over_reference").c_str(), floor > 0 ? took / floor : -1);
        bench::figure((name + "_longest_ui_gap_ms").c_str(), gap);
    };

    // A rectangle below the form's fields.
    layer->set_mode(view::AnnotationMode::Square);
    const QPoint from = on_screen({60, 220}), to = on_screen({200, 280});
    send_mouse(viewer->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    send_mouse(viewer->viewport(), QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send_mouse(viewer->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    measure("annotation_" + std::to_string(pages) + "_pages",
            [&] { send_mouse(viewer->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton); });
    layer->set_mode(view::AnnotationMode::None);

    // The check box "privacy", clicked on.
    if (!wait_for([&] { return layer->items(index) != nullptr; }))
        return 1;
    const QPoint box = on_screen(QRectF(PRIVACY_BOX).center());
    send_mouse(viewer->viewport(), QEvent::MouseButtonPress, box, Qt::LeftButton);
    measure("field_" + std::to_string(pages) + "_pages",
            [&] { send_mouse(viewer->viewport(), QEvent::MouseButtonRelease, box, Qt::NoButton); });
    return 0;
}
