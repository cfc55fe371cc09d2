#pragma once
// What every benchmark program needs to time its own work and the reference tools beside it, to read
// its memory and to print its figures as `name: value` lines.

#include "tests/support/pdf_builder.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

namespace bench {

double elapsed_ms(const QElapsedTimer& clock);

// The wall time in milliseconds of one run of `work`.
template <typename Work> double time_ms(Work&& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return elapsed_ms(clock);
}

// The quickest of `runs` runs of `run`, each giving its time or a negative value when it failed;
// negative when every run failed.
template <typename Run> double best_of(int runs, Run&& run) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double t = run();
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

// What a reference tool writes on standard error: discarded, or shown with the benchmark's own.
enum class ToolErrors { Discard, Show };

// Runs a reference tool (a name looked up on PATH, or a path) with its standard output discarded
// and gives its wall time in milliseconds, or -1 when it is missing or fails (said on standard
// error). A tool that has not finished within ten minutes counts as failed.
double tool_ms(const QString& program, const QStringList& arguments, ToolErrors errors = ToolErrors::Discard);

// A "Vm...:" field of /proc/self/status in KiB, or -1.
long status_kib(const char* field);
// Lets the next VmHWM reading be the peak from now on rather than since the start.
bool reset_peak();
double mib(long kib);
// The peak resident memory of the whole run so far, in MiB.
double peak_rss_mib();

// Page sizes in turn: A4, A4 landscape, a small page and Letter.
QList<PageSpec> mixed_pages(int count);
// Letter pages with every third one A4 landscape, from the first.
QList<PageSpec> letter_with_landscape(int count);

// Headless machines (make bench over ssh, CI) have no display to open: Qt then draws offscreen.
// Call before the application object is made.
void use_offscreen_without_display();
// A line of progress or trouble on standard error, apart from the figures on standard output.
void note(const char* text);
// The path of the reference tool `program` on PATH; empty, with a note naming the Debian
// `package` that has it, when it is missing: the benchmark then prints its own figures only.
QString reference_tool(const QString& program, const QString& package);

void figure(const char* name, double value);
void count_figure(const char* name, long long value);

} // namespace bench

namespace bench {

// A document as users have them, not as a test builds it: A4 pages of 40 lines of running text in
// an embedded TrueType face (a subset of DejaVu Sans, compressed), a picture of its own on every twentieth
// page, a link to another page on every page and one out to the web on every fifth, pages in a
// balanced tree of eight kids a node, every stream compressed. Written straight to `path`, page
// by page, so 100,000 pages take seconds and little memory; throws when it cannot. The word
// "contratto" is on every hundredth page (from page 1) and nowhere else.
void write_realistic_pdf(const QString& path, int pages);
// What write_realistic_pdf searches for: on pages 1, 101, 201…
inline constexpr const char* REALISTIC_WORD = "contratto";

} // namespace bench
