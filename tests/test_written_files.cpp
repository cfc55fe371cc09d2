// How every output takes its target's place: the permissions a replaced file keeps and a new file
// gets, a name beside the target swapped for a link while the work runs, a link at the target,
// and names as long as the file system allows (and one longer).

#include "app/file_copy.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_image.h"
#include "engine/replace_file.h"
#include "engine/save.h"
#include "ops/compress.h"
#include "ops/images_to_pdf.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/protect.h"
#include "ops/split.h"
#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t mode_of(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

void set_mode(const QString& path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// What an output of each kind wrote starts with.
QByteArray signature_of(const QString& output) {
    if (output == "page image png")
        return "\x89PNG";
    if (output == "page image jpeg")
        return "\xff\xd8\xff";
    return "%PDF-";
}

// The file someone else points the name beside the target at, between its creation and its rename.
QString swap_to;
void swap_for_link(const QString& part) {
    QFile::remove(part);
    QFile::link(swap_to, part);
}

// The permissions the file beside the target had when it was made.
mode_t mode_when_created = 0;
void note_mode(const QString& part) {
    mode_when_created = mode_of(part);
}

class UmaskFor {
public:
    explicit UmaskFor(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskFor() { ::umask(saved_); }
    UmaskFor(const UmaskFor&) = delete;
    UmaskFor& operator=(const UmaskFor&) = delete;

private:
    mode_t saved_;
};

const QStringList OUTPUTS = {"save", "compress (rewritten)", "compress (copied)", "protect",        "merge",
                             "copy", "images to pdf",        "page image png",    "page image jpeg"};

} // namespace

class WrittenFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString source, compact, picture;
    int count = 0;

    QString path(const QString& name) const { return dir.filePath(name); }
    QString fresh_folder() {
        const QString folder = path(QString("case%1").arg(++count));
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
        return folder;
    }
    // Anything a failed or finished output left beside its target.
    static QStringList parts(const QString& folder) {
        return QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden | QDir::System);
    }

    // Runs the output named `output` onto `target`.
    void produce(const QString& output, const QString& target) {
        if (output == "save") {
            engine::Document doc = engine::Document::open(source);
            engine::save_document(doc, target);
        } else if (output == "compress (rewritten)") {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, target);
        } else if (output == "compress (copied)") {
            engine::Document doc = engine::Document::open(compact);
            ops::compress_document(doc, compact, target);
        } else if (output == "protect") {
            engine::Document doc = engine::Document::open(source);
            ops::protect_document(doc, engine::Secret("chiave"), target);
        } else if (output == "merge") {
            engine::Document a = engine::Document::open(source);
            engine::Document b = engine::Document::open(compact);
            ops::merge_documents({&a, &b}, target);
        } else if (output == "copy") {
            copy_file_safely(source, target);
        } else if (output == "images to pdf") {
            ops::write_images_pdf({picture}, target);
        } else {
            const engine::Document doc = engine::Document::open(source);
            engine::write_page_image(doc, 0, 0.5,
                                     output == "page image png" ? engine::PageImageFormat::Png
                                                                : engine::PageImageFormat::Jpeg,
                                     target);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        source = path("source.pdf");
        write_pdf(source, pages_of(3, 300, 200));
        // A document compress cannot make smaller: compress gives back its very bytes.
        compact = path("compact.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, compact);
        }
        const QString again = path("again.pdf");
        {
            engine::Document doc = engine::Document::open(compact);
            ops::compress_document(doc, compact, again);
        }
        QCOMPARE(contents(again), contents(compact));
        picture = write_file(dir.path(), "picture.png", encoded(quarters({32, 32}), "png"));
    }

    void cleanup() { engine::detail::after_replacement_created = nullptr; }

    // A replaced file keeps the permissions it had; a new one gets what the umask leaves of 0666.
    void permissions_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("old_mode"); // -1: no file there before
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected");
        for (const QString& output : OUTPUTS) {
            for (const int mode : {0600, 0640, 0444, 0755})
                QTest::addRow("%s onto %o", qPrintable(output), mode) << output << mode << 022 << mode;
            QTest::addRow("%s new, umask 077", qPrintable(output)) << output << -1 << 077 << 0600;
            QTest::addRow("%s new, umask 022", qPrintable(output)) << output << -1 << 022 << 0644;
        }
    }
    void permissions() {
        QFETCH(QString, output);
        QFETCH(int, old_mode);
        QFETCH(int, mask);
        QFETCH(int, expected);
        const QString folder = fresh_folder();
        const QString target = QDir(folder).filePath("out");
        if (old_mode >= 0) {
            write_file(folder, "out", "contenuto di prima");
            set_mode(target, mode_t(old_mode));
        }
        const bool writable = old_mode < 0 || ::access(QFile::encodeName(target).constData(), W_OK) == 0;
        mode_when_created = 0;
        engine::detail::after_replacement_created = note_mode;
        {
            const UmaskFor masked{mode_t(mask)};
            if (writable) {
                produce(output, target);
            } else {
                // A file the user may not write is not replaced behind its back either, although
                // the folder would allow the rename (the administrator may write anything, so
                // this branch runs for other users only).
                try {
                    produce(output, target);
                    QFAIL("a read-only file was replaced");
                } catch (const std::exception& e) {
                    QVERIFY2(QString::fromUtf8(e.what()).contains("permesso negato"), e.what());
                }
                QCOMPARE(contents(target), QByteArray("contenuto di prima"));
            }
        }
        if (writable) {
            QVERIFY(contents(target).startsWith(signature_of(output)));
            // Nobody else could open it while it was being written, whatever it became.
            QCOMPARE(int(mode_when_created), 0600);
        }
        QCOMPARE(int(mode_of(target)), expected);
        QCOMPARE(parts(folder), QStringList{});
    }

    // One file per page: the files made together take the umask in force when the split began, and
    // a page file that was there keeps its permissions.
    void split_page_files_permissions_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("old_mode"); // of the second page's file; -1: none there before
        QTest::addColumn<int>("expected"); // of the new files
        QTest::newRow("umask 077") << 077 << -1 << 0600;
        QTest::newRow("umask 022") << 022 << -1 << 0644;
        QTest::newRow("umask 027, onto 0604") << 027 << 0604 << 0640;
    }
    void split_page_files_permissions() {
        QFETCH(int, mask);
        QFETCH(int, old_mode);
        QFETCH(int, expected);
        const QString folder = fresh_folder();
        if (old_mode >= 0) {
            write_file(folder, ops::page_file_name(2), "contenuto di prima");
            set_mode(QDir(folder).filePath(ops::page_file_name(2)), mode_t(old_mode));
        }
        {
            const UmaskFor masked{mode_t(mask)};
            const engine::Document doc = engine::Document::open(source);
            ops::split_pages(doc, 0, 2, folder);
        }
        for (int page = 1; page <= 3; ++page) {
            const QString file = QDir(folder).filePath(ops::page_file_name(page));
            QVERIFY2(contents(file).startsWith("%PDF-"), qPrintable(file));
            QCOMPARE(int(mode_of(file)), page == 2 && old_mode >= 0 ? old_mode : expected);
        }
        QCOMPARE(parts(folder), QStringList{});
    }

    // The name beside the target is swapped for a link to a file elsewhere as soon as it exists:
    // every byte still goes into the file the program made, the link is never followed, and the
    // swapped name does not take the target's place.
    void name_swapped_beside_the_target_data() {
        QTest::addColumn<QString>("output");
        for (const QString& output : OUTPUTS)
            QTest::newRow(qPrintable(output)) << output;
    }
    void name_swapped_beside_the_target() {
        QFETCH(QString, output);
        const QString elsewhere = fresh_folder();
        swap_to = write_file(elsewhere, "someone else's file", "da non toccare");
        const QString folder = fresh_folder();
        const QString target = write_file(folder, "out", "contenuto di prima");
        engine::detail::after_replacement_created = swap_for_link;
        try {
            produce(output, target);
            QFAIL("a swapped name was put in the target's place");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("sostituito da altri"), e.what());
        }
        QCOMPARE(contents(swap_to), QByteArray("da non toccare"));
        QCOMPARE(contents(target), QByteArray("contenuto di prima"));
        QVERIFY(!QFileInfo(target).isSymLink());
        // Only the link planted there is left, as it was planted.
        const QStringList left = parts(folder);
        QCOMPARE(left.size(), 1);
        QCOMPARE(QFileInfo(QDir(folder).filePath(left[0])).symLinkTarget(), swap_to);
    }

    // A link at the target is followed: the file it leads to is replaced (keeping its permissions),
    // the link stays a link, through a chain of links and also when the file does not exist yet.
    void link_at_the_target_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("chain");
        for (const QString& output : OUTPUTS)
            QTest::newRow(qPrintable(output + ", one link")) << output << "one";
        QTest::newRow("save, two links") << "save"
                                         << "two";
        QTest::newRow("save, link to a file still to be made") << "save"
                                                               << "dangling";
        QTest::newRow("copy, link to a file still to be made") << "copy"
                                                               << "dangling";
    }
    void link_at_the_target() {
        QFETCH(QString, output);
        QFETCH(QString, chain);
        const QString folder = fresh_folder();
        QVERIFY(QDir(folder).mkdir("real"));
        const QString real = QDir(folder).filePath("real/document.pdf");
        if (chain != "dangling") {
            write_file(QDir(folder).filePath("real"), "document.pdf", "contenuto di prima");
            set_mode(real, 0640);
        }
        const QString link = QDir(folder).filePath("link.pdf");
        const QString first = chain == "two" ? QDir(folder).filePath("middle.pdf") : link;
        // Relative links, as users make them: resolved from the link's own folder.
        QVERIFY(::symlink("real/document.pdf", QFile::encodeName(first).constData()) == 0);
        if (chain == "two")
            QVERIFY(::symlink("middle.pdf", QFile::encodeName(link).constData()) == 0);

        {
            // The file a dangling link leads to is new, so its permissions follow the umask: a
            // known one, not whatever the shell that started the tests had.
            const UmaskFor masked{022};
            produce(output, link);
        }

        QVERIFY(QFileInfo(link).isSymLink());
        if (chain == "two")
            QVERIFY(QFileInfo(first).isSymLink());
        QVERIFY(contents(real).startsWith(signature_of(output)));
        QCOMPARE(int(mode_of(real)), chain == "dangling" ? 0644 : 0640);
        QCOMPARE(parts(folder), QStringList{});
        QCOMPARE(parts(QDir(folder).filePath("real")), QStringList{});
    }

    // A pipe (or a device) at the target would be replaced by a plain file rather than written to:
    // it is refused and stays what it was.
    void no_ordinary_file_at_the_target_data() {
        QTest::addColumn<QString>("output");
        for (const QString& output : OUTPUTS)
            QTest::newRow(qPrintable(output)) << output;
    }
    void no_ordinary_file_at_the_target() {
        QFETCH(QString, output);
        const QString folder = fresh_folder();
        const QString target = QDir(folder).filePath("pipe");
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0644) == 0);
        try {
            produce(output, target);
            QFAIL("a pipe was replaced");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("non è un file ordinario"), e.what());
        }
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        QCOMPARE(parts(folder), QStringList{});
    }

    // The name beside the target is short whatever the target's name, so names up to the file
    // system's limit work; a longer one is refused as too long, before any work is done.
    void long_names_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        for (const QString& output : OUTPUTS) {
            QTest::addRow("%s, 245 bytes", qPrintable(output)) << output << 245 << true;
            QTest::addRow("%s, 255 bytes", qPrintable(output)) << output << 255 << true;
            QTest::addRow("%s, 256 bytes", qPrintable(output)) << output << 256 << false;
        }
        // Two bytes a letter: 128 of them pass the limit that 127 stay within.
        QTest::newRow("save, 254 bytes of accented letters") << "save" << -127 << true;
        QTest::newRow("save, 256 bytes of accented letters") << "save" << -128 << false;
    }
    void long_names() {
        QFETCH(QString, output);
        QFETCH(int, length);
        QFETCH(bool, fits);
        const QString folder = fresh_folder();
        const QString name = length > 0 ? QString(length - 4, 'n') + ".pdf" : QString(-length, QChar(0xe0));
        const QString target = QDir(folder).filePath(name);
        if (fits) {
            produce(output, target);
            QVERIFY(contents(target).startsWith(signature_of(output)));
        } else {
            try {
                produce(output, target);
                QFAIL("a name longer than the file system allows was written");
            } catch (const std::exception& e) {
                QCOMPARE(QString::fromUtf8(e.what()).section(" (", 0, 0),
                         "impossibile scrivere " + target + ": nome troppo lungo");
            }
        }
        QCOMPARE(parts(folder), QStringList{});
    }
};

QTEST_GUILESS_MAIN(WrittenFilesTest)
#include "test_written_files.moc"
