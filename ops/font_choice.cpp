#include "ops/font_choice.h"

#include "engine/error.h"
#include "engine/text_stamp.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

// Wide faces that read well as a watermark, by file name, in order of preference.
const QStringList PREFERRED = {"DejaVuSans.ttf", "LiberationSans-Regular.ttf", "arial.ttf",
                               "Arial.ttf",      "NotoSans-Regular.ttf",       "segoeui.ttf",
                               "FreeSans.ttf",   "Arimo-Regular.ttf"};

// Every font file below `folders`: the preferred faces first, then the others by path, so the
// choice does not depend on the order in which the file system lists them.
QStringList candidate_fonts(const QStringList& folders) {
    QStringList preferred, others;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {"*.ttf", "*.otf", "*.TTF", "*.OTF"}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            (PREFERRED.contains(QFileInfo(path).fileName()) ? preferred : others) << path;
        }
    }
    std::sort(preferred.begin(), preferred.end(), [](const QString& a, const QString& b) {
        return PREFERRED.indexOf(QFileInfo(a).fileName()) < PREFERRED.indexOf(QFileInfo(b).fileName());
    });
    others.sort();
    others.removeDuplicates();
    return preferred + others;
}

QString described(char32_t c) {
    return QString("«%1» (U+%2)")
        .arg(QString::fromUcs4(&c, 1), QString::number(uint(c), 16).toUpper().rightJustified(4, '0'));
}

} // namespace

QStringList installed_font_folders() {
    return QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
}

QString font_for_text(const QString& text, const QStringList& folders) {
    std::vector<char32_t> unshown = engine::missing_characters({}, text);
    if (unshown.empty())
        return {};
    for (const QString& path : candidate_fonts(folders)) {
        std::vector<char32_t> missing;
        try {
            missing = engine::missing_characters(path, text);
        } catch (const engine::Error&) {
            continue; // a damaged or unusual font file is no candidate
        }
        if (missing.empty())
            return path;
        // What no font tried so far can show: that is what the user is told about.
        std::erase_if(unshown, [&](char32_t c) {
            return std::find(missing.begin(), missing.end(), c) == missing.end();
        });
    }
    if (unshown.empty())
        throw engine::Error("nessun font installato contiene insieme tutti i caratteri del testo");
    throw engine::Error(QString("il carattere %1 non è presente in nessun font installato")
                            .arg(described(unshown.front()))
                            .toStdString());
}
