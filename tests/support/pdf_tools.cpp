#include "tests/support/pdf_tools.h"

#include "engine/document.h"
#include "tests/support/pdf_builder.h"

#include <QProcess>
#include <QRegularExpression>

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

QStringList picture_list(const QString& path, const QString& password) {
    QStringList arguments{"-list"};
    if (!password.isEmpty())
        arguments << "-upw" << password;
    const QStringList lines = QString::fromUtf8(tool_output("pdfimages", arguments << path)).split('\n');
    QStringList list;
    for (const QString& line : lines.mid(2)) {
        const QStringList c = line.simplified().split(' ');
        if (c.size() >= 9)
            list << QStringList{c[0], c[2], c[3], c[4], c[5], c[7], c[8]}.join(' ');
    }
    return list;
}

QStringList page_sizes(const QString& path, int last) {
    const QString info =
        QString::fromUtf8(tool_output("pdfinfo", {"-f", "1", "-l", QString::number(last), path}));
    static const QRegularExpression line(R"(Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+))");
    QStringList sizes;
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes << QString("%1x%2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    return sizes;
}
