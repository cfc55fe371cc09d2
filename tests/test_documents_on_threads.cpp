// Documents opened, drawn, searched and dropped on several threads at once, the way the page
// view, its thumbnails, the find bar and the operations' work do: pages set in the same fonts draw
// on one thread while other threads open and drop documents that hold them, and each draws as it
// does alone, with nothing left waiting for ever.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/render_session.h"
#include "engine/text_hits.h"
#include "engine/text_search.h"
#include "tests/support/fixtures.h"
#include "tests/support/inline_font_pdf.h"
#include "tests/support/raw_pdf.h"

#include <QFile>

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int PAGES = 3;
constexpr double SCALE = 1.0;
const QRect WHOLE_PAGE(0, 0, 300, 200);

// What goes wrong on the threads, for the test's own thread to report: QTest's checks belong to it.
class Failures {
public:
    void add(const QString& what) {
        const std::lock_guard lock(mutex_);
        if (list_.size() < 10)
            list_ << what;
        ++count_;
    }
    QString summary() const {
        const std::lock_guard lock(mutex_);
        return QString("%1 failures: %2").arg(count_).arg(list_.join("; "));
    }
    int count() const {
        const std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    QStringList list_;
    int count_ = 0;
};

QImage page_alone(const QString& path, int page) {
    return engine::Document::open(path).render_page(page, SCALE).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class DocumentsOnThreadsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QStringList files;
    QList<QByteArray> words{"alfa", "bravo", "delta", "gamma"};
    // Each file's pages as drawn alone, on this thread, before any other thread draws.
    std::map<std::pair<int, int>, QImage> expected;

private slots:
    void initTestCase() {
        // The same font dictionaries in every file; the files differ in their words, and two of
        // them in how many objects come before their pages (so one file's fonts sit at object
        // numbers another file does not have).
        for (int i = 0; i < int(words.size()); ++i)
            files << write_file(dir.path(), QString("f%1.pdf").arg(i),
                                inline_font_pdf(words[i], PAGES, 7 * (i / 2)));
        for (int f = 0; f < int(files.size()); ++f)
            for (int page = 0; page < PAGES; ++page)
                expected[{f, page}] = page_alone(files[f], page);
    }

    // Every thread opens a file, draws or searches its pages and drops it, again and again, on
    // each of the three ways the program opens documents: a render session (the page view and the
    // thumbnails), a document (operations, printing, previews) and a text search session (the
    // find bar).
    void documents_drawn_and_dropped_on_many_threads_at_once() {
        constexpr int THREADS = 6;
        constexpr int ROUNDS = 40;
        const auto& want = expected;
        Failures failures;
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < ROUNDS; ++round) {
                    const int f = (t + round) % int(files.size());
                    const int page = (t + round) % PAGES;
                    const QString where = QString("thread %1, round %2, file %3, page %4: ")
                                              .arg(t)
                                              .arg(round)
                                              .arg(f)
                                              .arg(page + 1);
                    try {
                        switch ((t + round) % 3) {
                        case 0: {
                            engine::RenderSession session;
                            session.open(files[f], {});
                            for (int p : {page, (page + 1) % PAGES})
                                if (session.render_area(p, SCALE, WHOLE_PAGE) != want.at({f, p}))
                                    failures.add(where + "the view's drawing differs");
                            break;
                        }
                        case 1:
                            if (page_alone(files[f], page) != want.at({f, page}))
                                failures.add(where + "the page's picture differs");
                            break;
                        default: {
                            engine::TextHitSession search;
                            search.open(files[f], {});
                            const auto hits = search.hits(page, QString::fromLatin1(words[f]));
                            if (hits.size() != 4)
                                failures.add(where + QString("%1 places found of 4").arg(hits.size()));
                        }
                        }
                    } catch (const std::exception& e) {
                        failures.add(where + QString::fromUtf8(e.what()));
                    }
                }
                ++done;
            });
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(done.load(), THREADS);
        QVERIFY2(failures.count() == 0, qPrintable(failures.summary()));
    }

    // MuPDF's JPEG 2000 decoder allocates through one pointer for the whole process: pictures
    // decoded on many threads at once, each with its own context, still come out whole and as
    // one thread decodes them.
    void jpeg2000_pictures_decoded_on_many_threads_at_once() {
        QFile code(QStringLiteral(ZELKORA_TEST_DATA) + "/quarters.jp2");
        QVERIFY(code.open(QIODevice::ReadOnly));
        const QByteArray picture = code.readAll();
        const QByteArray content = "q 300 0 0 200 0 0 cm /P Do Q";
        const QString path = write_file(
            dir.path(), "jpx.pdf",
            pdf_from_objects(
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << "
                 "/P 4 0 R >> >> /Contents 5 0 R >>",
                 "<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /Filter /JPXDecode /Length " +
                     QByteArray::number(picture.size()) + " >>\nstream\n" + picture + "\nendstream",
                 "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                     "\nendstream"}));
        const QImage alone = page_alone(path, 0);
        QCOMPARE(alone.pixelColor(75, 50), QColor(Qt::red)); // the picture is drawn, not left out
        constexpr int THREADS = 8;
        constexpr int ROUNDS = 25;
        Failures failures;
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < ROUNDS; ++round)
                    try {
                        // A context and a document of their own each time, dropped after: the
                        // picture is decoded again, not taken from a cache, and a context another
                        // thread's decoder took would be gone.
                        engine::RenderSession session;
                        session.open(path, {});
                        if (session.render_area(0, SCALE, WHOLE_PAGE).convertToFormat(QImage::Format_RGB32) !=
                            alone)
                            failures.add(
                                QString("thread %1, round %2: the picture differs").arg(t).arg(round));
                    } catch (const std::exception& e) {
                        failures.add(QString::fromUtf8(e.what()));
                    }
            });
        for (std::thread& thread : threads)
            thread.join();
        QVERIFY2(failures.count() == 0, qPrintable(failures.summary()));
    }

    // One copy's reading of the pages handed to copies on other threads: a search on many threads
    // at once, and render sessions that take the pages by their numbers, draw as the first copy
    // reads them.
    void copies_on_many_threads_take_the_pages_of_one() {
        const QString path = write_file(dir.path(), "lungo.pdf", inline_font_pdf("alfa", 320, 0));
        const engine::Document doc = engine::Document::open(path);
        const std::vector<int> numbers = engine::page_object_numbers(doc);
        QCOMPARE(int(numbers.size()), 320);
        QList<int> every;
        for (int page = 1; page <= 320; ++page)
            every << page;
        QCOMPARE(engine::find_text_pages(doc, path, {}, "alfa", {}, 5), every);
        const QImage last = page_alone(path, 319);
        Failures failures;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                try {
                    engine::RenderSession session;
                    session.open(path, {}, numbers);
                    if (session.render_area(319, SCALE, WHOLE_PAGE) != last)
                        failures.add("a session with the pages of another copy draws another page");
                } catch (const std::exception& e) {
                    failures.add(QString::fromUtf8(e.what()));
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        QVERIFY2(failures.count() == 0, qPrintable(failures.summary()));
    }
};

QTEST_GUILESS_MAIN(DocumentsOnThreadsTest)
#include "test_documents_on_threads.moc"
