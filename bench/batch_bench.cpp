// A batch from the command line: 1,000 small PDFs rotated by as many processes side by side as
// there are cores (xargs -P), beside qpdf --rotate run the same way.

#include "bench/bench_support.h"
#include "tests/support/pdf_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int FILES = 1000;

// Runs `command` through the shell over the file list, as a user's batch would.
double batch_ms(const QString& command) {
    return bench::tool_ms("sh", {"-c", command});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), ours = dir.filePath("ours"), theirs = dir.filePath("qpdf");
    QDir().mkpath(in);
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    const QByteArray pdf = build_pdf(pages_of(3));
    for (int i = 0; i < FILES; ++i) {
        QFile file(QDir(in).filePath(QString("f%1.pdf").arg(i, 4, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return 1;
    }
    const QString cli = QCoreApplication::applicationDirPath() + "/../zelkora-pdf";
    const QString jobs = QString::number(QThread::idealThreadCount());
    const QString list = QString("cd '%1' && ls *.pdf | xargs -P %2 -I{} ").arg(in, jobs);
    bench::count_figure("batch_files", FILES);
    bench::count_figure("batch_processes", QThread::idealThreadCount());
    bench::figure("batch_rotate_ms", bench::best_of(3, [&] {
                      return batch_ms(list + QString("'%1' rotate {} --angle 90 -o '%2/{}'").arg(cli, ours));
                  }));
    if (!bench::reference_tool("qpdf", "qpdf").isEmpty())
        bench::figure("batch_qpdf_rotate_ms", bench::best_of(3, [&] {
                          return batch_ms(list + QString("qpdf --rotate=+90 {} '%1/{}'").arg(theirs));
                      }));
    return 0;
}
