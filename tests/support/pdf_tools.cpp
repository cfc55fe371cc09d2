/*
 * Measures pages through the engine, makes page lists with rising widths, and leaves encryption
 * and password questions to qpdf. A test can write the pages from pages_from_width, work on the
 * file, then compare page_widths to see which pages ended up where.
 */
#include "tests/support/pdf_tools.h"

#include "engine/document.h"
#include "tests/support/pdf_builder.h"

#include <QProcess>

#include <stdexcept>

QList<int> page_widths(const QString& path, const QString& password) {
    engine::Document doc = engine::Document::open(path);
    if (doc.needs_password() && !doc.authenticate(engine::Secret(password)))
        throw std::runtime_error(("wrong password for " + path).toStdString());
    QList<int> widths;
    for (const QRectF& bounds : doc.page_bounds())
        widths << qRound(bounds.width());
    return widths;
}

QList<PageSpec> pages_from_width(int count, int first_width) {
    QList<PageSpec> pages;
    // A count of 3 from 200 gives widths 200, 201 and 202.
    for (int i = 0; i < count; ++i)
        pages << PageSpec{double(first_width + i), 300, 0, {}, {}};
    return pages;
}

ToolRun qpdf_encrypt(const QString& source, const QString& target, const QString& user, const QString& owner,
                     const QString& method) {
    QStringList arguments{"--encrypt", user, owner};
    if (method == "rc4-40")
        arguments << "40";
    else if (method == "rc4-128")
        arguments << "128"
                  << "--use-aes=n";
    else if (method == "aes-128")
        arguments << "128"
                  << "--use-aes=y";
    else
        arguments << "256";
    // The lone "--" closes the encryption options, so qpdf takes what follows as file names.
    arguments << "--" << source << target;
    // qpdf refuses the RC4 methods unless told that weak cryptography is meant.
    if (method.startsWith("rc4"))
        arguments.prepend("--allow-weak-crypto");
    return run_tool("qpdf", arguments);
}

bool requires_password(const QString& path) {
    // qpdf exits with 0 here when a password is needed; any other code, a failed run included,
    // gives false.
    return run_tool("qpdf", {"--requires-password", path}).exit_code == 0;
}
