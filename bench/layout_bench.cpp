// The page-layout tools on a 20,000-page document as a user runs them from the command line (one
// process each: opening, the work, the written file checked): crop and page numbers beside
// `qpdf in out`, the floor of a rewrite; 4 pages a sheet and a booklet beside the same; one file
// per bookmark and parts of at most 1 MB beside `qpdf --split-pages`. Best of three runs each.
// Prints one `name: value` line per figure on standard output; problems go to standard error.

#include "bench/bench_support.h"
#include "tests/support/pdf_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int PAGES = 20000;
constexpr int RUNS = 3;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath("lungo.pdf");
    write_pdf(source, bench::mixed_pages(PAGES));
    const QString cli = QCoreApplication::applicationDirPath() + "/../zelkora-pdf";
    const QString qpdf = bench::reference_tool("qpdf", "qpdf");
    std::printf("pages: %d\n", PAGES);
    // A folder of its own for each run of a split, emptied before the next.
    const auto fresh_folder = [&](const QString& name) {
        QDir(dir.filePath(name)).removeRecursively();
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name);
    };
    const auto best = [&](const QString& program, const std::function<QStringList()>& arguments) {
        return bench::best_of(RUNS,
                              [&] { return bench::tool_ms(program, arguments(), bench::ToolErrors::Show); });
    };
    double floor = -1, split_floor = -1;
    if (!qpdf.isEmpty()) {
        floor = best(qpdf, [&] { return QStringList{source, dir.filePath("copia.pdf")}; });
        split_floor = best(qpdf, [&] {
            return QStringList{"--split-pages", source, fresh_folder("qpdf_parti") + "/pagina-%d.pdf"};
        });
        bench::figure("qpdf_rewrite_floor_ms", floor);
        bench::figure("qpdf_split_pages_ms", split_floor);
    }
    const auto tool = [&](const char* name, double reference, const std::function<QStringList()>& arguments) {
        const double ms = best(cli, arguments);
        bench::figure((std::string(name) + "_ms").c_str(), ms);
        if (reference > 0 && ms > 0)
            bench::figure((std::string(name) + "_over_reference").c_str(), ms / reference);
    };
    tool("crop", floor, [&] {
        return QStringList{"crop", source, "--margins", "10,10,10,10", "-o", dir.filePath("ritagliato.pdf")};
    });
    tool("number", floor, [&] { return QStringList{"number", source, "-o", dir.filePath("numerato.pdf")}; });
    tool("nup_4", floor,
         [&] { return QStringList{"nup", source, "--per-sheet", "4", "-o", dir.filePath("quattro.pdf")}; });
    tool("booklet", floor, [&] {
        return QStringList{"booklet", source, "-o", dir.filePath("libretto.pdf")};
    });
    tool("split_max_size_1mb", split_floor,
         [&] { return QStringList{"split", source, "--max-size", "1MB", "-d", fresh_folder("parti")}; });
    return 0;
}
