// Protected documents: asking for a file's opening password, and keeping the current document's
// password in memory only while that document is current.

#include "app/main_window.h"
#include "prompt/prompt.h"
#include "view/off_thread.h"

#include <QFileInfo>

namespace {
const QString PASSWORD_TITLE = QStringLiteral("Password del PDF");
} // namespace

bool MainWindow::unlock(const QString& path, const engine::Secret& known, engine::Secret& password) {
    password.clear();
    // Opening reads the file's cross-reference table, long for a long document, and a damaged
    // one is repaired by reading all of it: each try runs on a thread of its own.
    bool needs = false;
    bool known_opens = false;
    view::wait_off_thread(this, [&] {
        engine::Document doc = engine::Document::open(path);
        needs = doc.needs_password();
        known_opens = needs && !known.empty() && doc.authenticate(known);
    });
    if (!needs)
        return true;
    if (known_opens) {
        password = known.copy();
        return true;
    }
    const QString name = QFileInfo(path).fileName();
    QString label = QString("Il file %1 è protetto.\nPassword di apertura:").arg(name);
    for (;;) {
        std::optional<QString> answer = prompt().text(this, PASSWORD_TITLE, label, true);
        if (!answer)
            return false;
        engine::Secret typed = engine::Secret::taking(*answer);
        bool right = false;
        view::wait_off_thread(this, [&] { right = engine::Document::open(path).authenticate(typed); });
        if (right) {
            password = std::move(typed);
            return true;
        }
        label = QString("La password non è corretta.\nPassword di apertura di %1:").arg(name);
    }
}
