// What the user waits for, through the main window as a user drives it: each operation timed from
// the acceptance of its dialog (the last answer it asks for) until its result is shown (the page
// in view drawn again, the message that ends it given), and for the edits followed by
// "📝 Salva con nome" until the copy is written and shown. On documents as users have them
// (bench::write_realistic_pdf: 40 lines of text a page in an embedded TrueType face, pictures,
// links, a balanced page tree) and on the simple generated pages of the other benchmarks, at
// 2,000 and 20,000 pages, each operation once with the view settled and once started right after
// the opening, while the view is still loading. Beside each, the peer doing the same whole-file
// job as a process of its own in the same run: qpdf (--rotate, --overlay --to=N and --repeat=1,
// --object-streams=generate --recompress-flate, --split-pages, --empty --pages) and pdftotext
// for search, on all cores and on two. Also the longest time the window went without handling
// events during each operation, how soon "Annulla" brings the window back from a split into one
// file per page at several moments of it, and the opening of 100,000 pages. Each goal is printed
// with its figure, its peer's and whether it is met.
// Prints one `name: value` line per figure on standard output; problems go to standard error.
// Page counts given as arguments measure documents of those lengths only; `--write FILE PAGES`
// only writes the realistic document of that length, for a look at it with other tools.

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/gap_prompt.h"
#include "bench/ui_gap.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SETTLE_MS = 500;
constexpr int SHOWN_LIMIT_MS = 60000;
constexpr int EXTRACTED_PAGES = 1000;
// The goals, each beside its peer.
constexpr double ROTATE_SAVE_GOAL = 1.0;
constexpr double TEXT_BOX_SAVE_GOAL = 0.5;
constexpr double TEXT_BOX_GOAL_MS = 100;
constexpr double UI_GAP_GOAL_MS = 50;
constexpr double COMPRESS_TIME_GOAL = 1.0;
constexpr double COMPRESS_SIZE_GOAL = 0.95;
constexpr double SEARCH_ALL_CORES_GOAL = 0.6;
constexpr double SEARCH_TWO_CORES_GOAL = 1.0;
constexpr double CANCEL_GOAL_MS = 300;
// Where in a split "Annulla" is pressed, as fractions of its whole time.
constexpr double CANCEL_MOMENTS[] = {0.05, 0.25, 0.5, 0.75, 0.9, 0.98};

// The benchmark's prompt: the answers of GapPrompt, with the moment of each kept, so a figure
// starts when the last question of an operation is answered, and a progress display that presses
// "Annulla" on a chosen display of the operation.
class WaitPrompt : public GapPrompt {
public:
    QElapsedTimer clock;
    qint64 first_question_ns = -1;
    qint64 last_answer_ns = -1;
    QString search_for = bench::REALISTIC_WORD;
    QString last_information; // the title of the last information box

    // Pressed `press_after_ms` after display number `press_on_display` (from 1) of the operation
    // appears; 0: never.
    int press_on_display = 0;
    int press_after_ms = 0;
    int displays = 0;
    bool pressed_once = false;
    QElapsedTimer pressed_at;
    double display_ms = 0; // how long display `press_on_display` (or the last) lived
    int done_at_press = 0; // the last step that display showed before the press

    WaitPrompt() { clock.start(); }
    void reset() {
        first_question_ns = last_answer_ns = -1;
        displays = 0;
        pressed_once = false;
        done_at_press = 0;
        failure.clear();
        last_information.clear();
    }

    QString open_file(QWidget* parent, const QString& caption, const QString& filter,
                      const QString& start) override {
        return answer(GapPrompt::open_file(parent, caption, filter, start));
    }
    QString save_file(QWidget* parent, const QString& caption, const QString& name, const QString& filter,
                      const QString& start) override {
        return answer(GapPrompt::save_file(parent, caption, name, filter, start));
    }
    QString existing_folder(QWidget* parent, const QString& caption, const QString& start) override {
        return answer(GapPrompt::existing_folder(parent, caption, start));
    }
    std::optional<QString> item(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items, int current) override {
        return answer(GapPrompt::item(parent, title, label, items, current));
    }
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label, bool secret,
                                const QString& initial) override {
        if (title == "Cerca nel PDF")
            return answer(std::optional<QString>(search_for));
        return answer(GapPrompt::text(parent, title, label, secret, initial));
    }
    int run(QDialog& dialog) override { return answer(GapPrompt::run(dialog)); }
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override {
        if (kind == MessageKind::Information)
            last_information = title;
        GapPrompt::message(parent, kind, title, text);
    }

    std::unique_ptr<ProgressView> progress(QWidget*, const QString&) override {
        struct Timed : ProgressView {
            WaitPrompt& prompt;
            const int number;
            bool cancelled_ = false;
            QTimer press;
            QElapsedTimer life;
            Timed(WaitPrompt& owner, int n) : prompt(owner), number(n) {
                life.start();
                if (number != prompt.press_on_display)
                    return;
                press.setSingleShot(true);
                press.setTimerType(Qt::PreciseTimer);
                QObject::connect(&press, &QTimer::timeout, [this] {
                    cancelled_ = true;
                    prompt.pressed_once = true;
                    prompt.pressed_at.start();
                });
                press.start(prompt.press_after_ms);
            }
            void update(const QString&, int done, int) override {
                if (!cancelled_ && number == prompt.press_on_display)
                    prompt.done_at_press = done;
            }
            bool cancelled() const override { return cancelled_; }
            ~Timed() override {
                if (prompt.press_on_display == 0 || number == prompt.press_on_display)
                    prompt.display_ms = double(life.nsecsElapsed()) / 1e6;
            }
        };
        return std::make_unique<Timed>(*this, ++displays);
    }

private:
    template <typename T> T answer(T given) {
        const qint64 now = clock.nsecsElapsed();
        if (first_question_ns < 0)
            first_question_ns = now;
        last_answer_ns = now;
        return given;
    }
};

void pump_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Whether the page the user looks at is drawn: what "the result shown" means for the view.
bool view_shown(const PDFViewer& viewer) {
    const int page = view::page_in_view(viewer);
    return page < 0 || viewer.page_drawn(page);
}

void pump_until_shown(const PDFViewer& viewer) {
    QElapsedTimer clock;
    clock.start();
    while (!view_shown(viewer) && clock.elapsed() < SHOWN_LIMIT_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!view_shown(viewer))
        bench::note("the page in view was not drawn within a minute");
}

// What one operation made the user wait.
struct Wait {
    double ms = -1;       // from the last answer until the result was shown
    double before_ms = 0; // from the start (the click) until its first question
    double gap_ms = 0;    // the longest the window went without handling events, all of it
    bool failed = false;
};

// Every process of this program, its threads included (the render worker, the readers), on
// `cpus` cores from the first; 0 is every core. Threads started later inherit it.
void use_cores(int cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int all = int(std::thread::hardware_concurrency());
    for (int c = 0; c < (cpus > 0 ? std::min(cpus, all) : all); ++c)
        CPU_SET(c, &set);
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(task.toInt(), sizeof set, &set);
}

// Ours over the peer's, two decimals; -1 when either is missing.
void ratio(const std::string& name, double ours, double peer) {
    std::printf("%s: %.2f\n", name.c_str(), peer > 0 && ours >= 0 ? ours / peer : -1.0);
    std::fflush(stdout);
}

QString ratio_text(double ours, double peer) {
    return peer > 0 && ours >= 0 ? QString::number(ours / peer, 'f', 2) : QString("-");
}

// The goals, printed together at the end.
struct Goal {
    std::string name;
    double value;
    double reference;
    bool met;
};
std::vector<Goal> goals;

void goal(const std::string& name, double value, double reference, bool met) {
    goals.push_back({name, value, reference, met});
}

} // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_without_display();
    QApplication app(argc, argv);
    if (argc == 4 && QString(argv[1]) == "--write") {
        bench::write_realistic_pdf(argv[2], QString(argv[3]).toInt());
        return 0;
    }
    QTemporaryDir dir;
    const QString qpdf = bench::reference_tool("qpdf", "qpdf");
    const QString pdftotext = bench::reference_tool("pdftotext", "poppler-utils");
    const QString mutool = bench::reference_tool("mutool", "mupdf-tools");
    bench::figure("ui_gap_reference_ms", UI_GAP_GOAL_MS);
    bench::figure("cancel_reference_ms", CANCEL_GOAL_MS);

    // The one-page stamp qpdf lays over the middle page, as the text box writes there.
    const QString stamp = dir.filePath("timbro.pdf");
    write_pdf(stamp, {PageSpec{595, 842, 0, {}, "Approvato il 12/03", {}}});

    QList<int> lengths{2000, 20000, 100000};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i)
            lengths << QString(argv[i]).toInt();
    }
    double worst_gap = 0;
    std::string worst_gap_name;

    for (const bool realistic : {true, false}) {
        for (const int pages : lengths) {
            // The simple pages are there as the other benchmarks measure them; the longest
            // document only to be opened, realistic.
            if (!realistic && pages > 20000)
                continue;
            const std::string kind = realistic ? "realistic" : "simple";
            const std::string prefix = kind + "_" + std::to_string(pages);
            const QString base = dir.filePath(QString::fromStdString(prefix) + ".pdf");
            const double written_ms = bench::time_ms([&] {
                if (realistic)
                    bench::write_realistic_pdf(base, pages);
                else
                    write_pdf(base, bench::mixed_pages(pages));
            });
            bench::note(qPrintable(QString("(%1: written in %2 s, %3 MiB)")
                                       .arg(QString::fromStdString(prefix))
                                       .arg(written_ms / 1000, 0, 'f', 1)
                                       .arg(double(QFileInfo(base).size()) / (1 << 20), 0, 'f', 1)));
            bench::figure((prefix + "_file_mib").c_str(), double(QFileInfo(base).size()) / (1 << 20));

            auto owned = std::make_unique<WaitPrompt>();
            WaitPrompt& prompt = *owned;
            prompt.path = base;
            prompt.middle_page = pages / 2;
            MainWindow window(std::move(owned));
            window.show();
            if (!realistic)
                prompt.search_for = "assente";

            // One operation, from the last answer to the result shown.
            const auto wait_for = [&](const std::function<void()>& operation) {
                prompt.reset();
                Wait wait;
                qint64 start = 0;
                qint64 end = 0;
                wait.gap_ms = bench::longest_ui_gap_ms([&] {
                    start = prompt.clock.nsecsElapsed();
                    operation();
                    pump_until_shown(*window.viewer);
                    end = prompt.clock.nsecsElapsed();
                });
                const qint64 accepted = prompt.last_answer_ns >= start ? prompt.last_answer_ns : start;
                wait.ms = double(end - accepted) / 1e6;
                if (prompt.first_question_ns >= start)
                    wait.before_ms = double(prompt.first_question_ns - start) / 1e6;
                if (!prompt.failure.isEmpty()) {
                    bench::note(qPrintable(prompt.failure));
                    wait.failed = true;
                    wait.ms = -1;
                }
                return wait;
            };
            const auto settle = [&] {
                QElapsedTimer waited;
                waited.start();
                while (!window.viewer->geometry_complete() && waited.elapsed() < SHOWN_LIMIT_MS)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                pump_for(SETTLE_MS);
            };
            // The user's document shown anew, settled or not.
            // Whether each operation started "while loading" found the view still measuring.
            int started_loading = 0;
            int started_unsettled = 0;
            const auto reopen = [&](bool settled) {
                prompt.path = base;
                window.open_pdf();
                if (settled) {
                    settle();
                } else {
                    ++started_unsettled;
                    started_loading += window.viewer->geometry_complete() ? 0 : 1;
                }
            };
            const auto gap_figure = [&](const std::string& name, double gap) {
                bench::figure((name + "_longest_ui_gap_ms").c_str(), gap);
                if (gap > worst_gap) {
                    worst_gap = gap;
                    worst_gap_name = name;
                }
            };
            const auto report = [&](const std::string& name, const Wait& wait) {
                bench::figure((name + "_ms").c_str(), wait.ms);
                if (wait.before_ms >= 1)
                    bench::figure((name + "_before_dialog_ms").c_str(), wait.before_ms);
                gap_figure(name, wait.gap_ms);
            };

            // Opening, until page 1 is drawn, beside mutool drawing page 1 at the view's zoom.
            const Wait opened = wait_for([&] { window.open_pdf(); });
            report("open_" + prefix, opened);
            settle();
            if (!mutool.isEmpty())
                bench::figure(("open_" + prefix + "_reference_ms").c_str(),
                              bench::tool_ms(mutool, {"draw", "-q", "-r", "83", "-o", dir.filePath("p1.png"),
                                                      base, "1"}));
            if (pages > 20000)
                continue;

            // The peers, each once, as a whole process.
            const QString out = dir.filePath("peer.pdf");
            const auto peer = [&](const std::string& name, const QStringList& arguments) {
                const double ms = qpdf.isEmpty() ? -1 : bench::tool_ms(qpdf, arguments);
                bench::figure((name + "_" + prefix + "_reference_ms").c_str(), ms);
                return ms;
            };
            const double rotate_peer = peer("rotate_all_save", {"--rotate=+90", base, out});
            const double overlay_peer = peer(
                "text_box_save", {base, "--overlay", stamp, QString("--to=%1").arg(pages / 2), "--", out});
            const double watermark_peer =
                peer("watermark_all_save", {base, "--overlay", stamp, "--repeat=1", "--", out});
            const double compress_peer =
                peer("compress", {"--object-streams=generate", "--recompress-flate", base, out});
            const double compress_peer_kib = double(QFileInfo(out).size()) / 1024;
            bench::figure(("compress_" + prefix + "_reference_kib").c_str(), compress_peer_kib);
            const QString peer_split = dir.filePath("peer_split");
            QDir().mkpath(peer_split);
            const double split_peer =
                peer("split_each_page", {"--split-pages", base, peer_split + "/parte.pdf"});
            QDir(peer_split).removeRecursively();
            const double extract_peer =
                peer("extract_last_1000",
                     {"--empty", "--pages", base,
                      QString("%1-%2").arg(pages - EXTRACTED_PAGES + 1).arg(pages), "--", out});
            const double search_peer =
                pdftotext.isEmpty() ? -1 : bench::tool_ms(pdftotext, {base, dir.filePath("testo.txt")});
            bench::figure(("search_" + prefix + "_reference_ms").c_str(), search_peer);

            for (const bool settled : {true, false}) {
                const std::string state = settled ? "settled" : "loading";
                const std::string suffix = prefix + "_" + state;
                const QString saved = dir.filePath("salvato.pdf");

                // An edit, then "📝 Salva con nome": the two waits, and their sum beside the peer.
                const auto edit_and_save = [&](const std::string& name, const std::function<void()>& edit,
                                               double reference) {
                    reopen(settled);
                    const Wait edited = wait_for(edit);
                    prompt.save_as = saved;
                    QFile::remove(saved);
                    const Wait save = wait_for([&] { window.save_as_pdf(); });
                    const bool written = QFileInfo::exists(saved);
                    if (!written)
                        bench::note(qPrintable(
                            QString("%1: the copy was not written").arg(QString::fromStdString(name))));
                    Wait both = edited;
                    both.ms = edited.failed || save.failed || !written ? -1 : edited.ms + save.ms;
                    both.gap_ms = std::max(edited.gap_ms, save.gap_ms);
                    bench::figure((name + "_" + suffix + "_ms").c_str(), edited.ms);
                    if (edited.before_ms >= 1)
                        bench::figure((name + "_" + suffix + "_before_dialog_ms").c_str(), edited.before_ms);
                    bench::figure((name + "_" + suffix + "_save_as_ms").c_str(), save.ms);
                    bench::figure((name + "_save_" + suffix + "_ms").c_str(), both.ms);
                    ratio(name + "_save_" + suffix + "_over_reference", both.ms, reference);
                    gap_figure(name + "_save_" + suffix, both.gap_ms);
                    return std::pair{edited, both};
                };
                const auto [rotated, rotated_saved] = edit_and_save(
                    "rotate_all", [&] { window.rotate_pages(); }, rotate_peer);
                if (realistic)
                    goal("rotate_all_save_" + suffix, rotated_saved.ms, rotate_peer,
                         rotated_saved.ms >= 0 && rotated_saved.ms <= ROTATE_SAVE_GOAL * rotate_peer);
                const auto [boxed, boxed_saved] = edit_and_save(
                    "text_box", [&] { window.simple_edit_pdf(); }, overlay_peer);
                if (realistic && pages >= 20000) {
                    goal("text_box_save_" + suffix, boxed_saved.ms, overlay_peer,
                         boxed_saved.ms >= 0 && boxed_saved.ms <= TEXT_BOX_SAVE_GOAL * overlay_peer);
                    goal("text_box_" + suffix + "_ms", boxed.ms, TEXT_BOX_GOAL_MS,
                         boxed.ms >= 0 && boxed.ms < TEXT_BOX_GOAL_MS);
                }

                // A watermark on every page, a whole-document edit, beside the stamp laid on each.
                edit_and_save(
                    "watermark_all", [&] { window.watermark_pdf(); }, watermark_peer);

                // "🗜 Comprimi": its time and its size beside qpdf's.
                reopen(settled);
                prompt.save_as = dir.filePath("compresso.pdf");
                QFile::remove(prompt.save_as);
                const Wait compressed = wait_for([&] { window.compress_pdf(); });
                report("compress_" + suffix, compressed);
                const double compressed_kib = double(QFileInfo(prompt.save_as).size()) / 1024;
                bench::figure(("compress_" + suffix + "_kib").c_str(), compressed_kib);
                ratio("compress_" + suffix + "_over_reference", compressed.ms, compress_peer);
                ratio("compress_" + suffix + "_kib_over_reference", compressed_kib, compress_peer_kib);
                if (realistic && pages >= 20000) {
                    goal("compress_" + suffix, compressed.ms, compress_peer,
                         compressed.ms >= 0 && compressed.ms <= COMPRESS_TIME_GOAL * compress_peer);
                    goal("compress_" + suffix + "_kib", compressed_kib, compress_peer_kib,
                         compressed_kib > 0 && compressed_kib <= COMPRESS_SIZE_GOAL * compress_peer_kib);
                }

                // "🔍 Cerca testo" of a word on every hundredth page (realistic) or on none.
                reopen(settled);
                const Wait searched = wait_for([&] { window.search_text(); });
                report("search_" + suffix, searched);
                ratio("search_" + suffix + "_over_reference", searched.ms, search_peer);
                if (realistic && pages >= 20000 && settled) {
                    goal("search_" + suffix, searched.ms, search_peer,
                         searched.ms >= 0 && searched.ms <= SEARCH_ALL_CORES_GOAL * search_peer);
                    // The same on two cores, the peer too; and, as the floor of the gaps there, the
                    // window doing nothing on those two cores, which other programs share.
                    use_cores(2);
                    bench::figure(("idle_2_cores_" + prefix + "_longest_ui_gap_ms").c_str(),
                                  bench::longest_ui_gap_ms([] { pump_for(2000); }));
                    const Wait two = wait_for([&] { window.search_text(); });
                    use_cores(0);
                    const double two_peer = pdftotext.isEmpty()
                                                ? -1
                                                : bench::tool_ms("taskset", {"-c", "0,1", pdftotext, base,
                                                                             dir.filePath("testo.txt")});
                    report("search_2_cores_" + suffix, two);
                    bench::figure(("search_2_cores_" + suffix + "_reference_ms").c_str(), two_peer);
                    goal("search_2_cores_" + suffix, two.ms, two_peer,
                         two.ms >= 0 && two.ms <= SEARCH_TWO_CORES_GOAL * two_peer);
                }

                // "✂ Dividi / Estrai": one file per page into a folder, the last pages as a file.
                reopen(settled);
                const QString folder = dir.filePath("divisi");
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
                prompt.folder = folder;
                prompt.split = SplitOptions{1, pages, true};
                const Wait split = wait_for([&] { window.split_pdf(); });
                const qsizetype parts = QDir(folder).entryList(QDir::Files).size();
                if (parts != pages)
                    bench::note(qPrintable(QString("split: %1 files of %2 pages").arg(parts).arg(pages)));
                report("split_each_page_" + suffix, split);
                ratio("split_each_page_" + suffix + "_over_reference", split.ms, split_peer);
                const double split_display_ms = prompt.display_ms;
                QDir(folder).removeRecursively();

                // "Annulla" at moments through the split, its view settled: from the press until the
                // window is back, and nothing left in the folder.
                if (pages >= 20000 && settled) {
                    for (const double moment : CANCEL_MOMENTS) {
                        const std::string name =
                            "split_cancel_at_" + std::to_string(int(moment * 100)) + "_percent_" + suffix;
                        // A split that ended before the press (they vary) is run again with the
                        // press a little earlier.
                        double at = moment;
                        for (int attempt = 0; attempt < 4; ++attempt, at -= 0.03) {
                            QDir(folder).removeRecursively();
                            QDir().mkpath(folder);
                            prompt.reset();
                            // The count of the pages has a display of its own, before the split's.
                            prompt.press_on_display = 2;
                            prompt.press_after_ms = int(split_display_ms * at);
                            window.split_pdf();
                            prompt.press_on_display = 0;
                            if (prompt.pressed_once)
                                break;
                        }
                        const double back = prompt.pressed_once ? bench::elapsed_ms(prompt.pressed_at) : -1;
                        const qsizetype left =
                            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
                        const bool ended = prompt.last_information == "Completato";
                        if (!prompt.pressed_once)
                            bench::note(qPrintable(QString::fromStdString(name) +
                                                   ": ended before \"Annulla\" was pressed"));
                        else if (ended)
                            bench::note(qPrintable(QString::fromStdString(name) +
                                                   ": \"Annulla\" was ignored, it said \"Completato\""));
                        else
                            bench::note(qPrintable(QString("(%1: pressed at file %2 of %3)")
                                                       .arg(QString::fromStdString(name))
                                                       .arg(prompt.done_at_press)
                                                       .arg(pages)));
                        bench::figure((name + "_ms").c_str(), back);
                        if (prompt.pressed_once && !ended)
                            bench::count_figure((name + "_files_left").c_str(), left);
                        if (realistic)
                            goal(name, back, CANCEL_GOAL_MS,
                                 prompt.pressed_once && !ended && back <= CANCEL_GOAL_MS && left == 0);
                    }
                    QDir(folder).removeRecursively();
                }

                // The last thousand pages as a new file, shown.
                reopen(settled);
                prompt.split = SplitOptions{pages - EXTRACTED_PAGES + 1, pages, false};
                prompt.save_as = dir.filePath("estratte.pdf");
                QFile::remove(prompt.save_as);
                const Wait extracted = wait_for([&] { window.split_pdf(); });
                report("extract_last_1000_" + suffix, extracted);
                ratio("extract_last_1000_" + suffix + "_over_reference", extracted.ms, extract_peer);
            }
            if (started_unsettled > 0)
                bench::note(
                    qPrintable(QString("(%1: %2 of %3 operations \"while loading\" started before every "
                                       "page was measured)")
                                   .arg(QString::fromStdString(prefix))
                                   .arg(started_loading)
                                   .arg(started_unsettled)));
        }
    }

    // The goals, each beside its peer.
    bench::figure("longest_ui_gap_ms", worst_gap);
    bench::note(qPrintable(QString("(longest ui gap: %1)").arg(QString::fromStdString(worst_gap_name))));
    goal("no_ui_gap_of_50_ms", worst_gap, UI_GAP_GOAL_MS, worst_gap < UI_GAP_GOAL_MS);
    int met = 0;
    for (const Goal& g : goals) {
        bench::note(qPrintable(QString("goal %1: %2 beside %3 (%4): %5")
                                   .arg(QString::fromStdString(g.name))
                                   .arg(g.value, 0, 'f', 1)
                                   .arg(g.reference, 0, 'f', 1)
                                   .arg(ratio_text(g.value, g.reference))
                                   .arg(g.met ? "met" : "missed")));
        bench::count_figure(("goal_" + g.name + "_met").c_str(), g.met ? 1 : 0);
        met += g.met ? 1 : 0;
    }
    bench::count_figure("goals_met", met);
    bench::count_figure("goals", qsizetype(goals.size()));
    return 0;
}
