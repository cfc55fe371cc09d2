#pragma once
// The bar over the page view that reports the digital signatures of the document on show, one line
// each ("Firmato da {nome} il {data} — firma valida", or why not). They are checked on a thread of
// its own, from its own open copy of the document, after the document is shown; a document without
// signatures shows no bar. A click on a line asks for its details.

#include "engine/secret.h"
#include "engine/signing.h"

#include <QFrame>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QVBoxLayout;

namespace engine {
class CancelSwitch;
}

namespace view {

class SignatureBar : public QFrame {
    Q_OBJECT
public:
    explicit SignatureBar(QWidget* parent = nullptr);
    ~SignatureBar() override;

    // Checks the signatures of the PDF at `path` (unlocked with `password`) and shows them once
    // checked; a check under way for another document is stopped, and the bar hides meanwhile.
    void show_document(const QString& path, engine::Secret password);
    // Shows nothing.
    void clear();

    const std::vector<engine::SignatureCheck>& checks() const { return checks_; }
    // The text of line `index`, as shown.
    QString line_text(int index) const;
    // The path whose signatures the bar shows (or is checking).
    const QString& path() const { return path_; }

signals:
    // The signatures of the document have been checked and are shown (or hidden: there are none).
    void signatures_checked();
    void details_wanted(int index);

private:
    void stop_checking();
    void take(quint64 serial, std::vector<engine::SignatureCheck> checks);

    QVBoxLayout* lines_ = nullptr;
    std::vector<engine::SignatureCheck> checks_;
    QString path_;
    quint64 serial_ = 0;
    std::thread checker_;
    std::shared_ptr<engine::CancelSwitch> cancel_;
};

} // namespace view
