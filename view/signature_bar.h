#pragma once
// The bar over the page view that reports the digital signatures of the document on show, one line
// each ("Firmato da {nome} il {data} — firma valida", or why not). They are checked on a thread of
// its own, from its own open copy of the document, after the document is shown; a document without
// signatures shows no bar. A click on a line asks for its details.

#include "engine/secret.h"
#include "engine/signing.h"
#include "engine/work_progress.h"

#include <QFrame>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QVBoxLayout;

namespace view {

class SignatureBar : public QFrame {
    Q_OBJECT
public:
    explicit SignatureBar(QWidget* parent = nullptr);
    ~SignatureBar() override;

    // Checks the signatures of the PDF at `path` (unlocked with `password`) and shows them once
    // checked; a check under way for another document is stopped, and the bar hides meanwhile.
    // `numbers`, when given, are the pages as the view's copy read them.
    void show_document(const QString& path, engine::Secret password,
                       std::shared_ptr<const std::vector<int>> numbers = nullptr);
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
    // What a checking thread shares with the bar, kept alive by the thread after the bar.
    struct Checking {
        engine::CancelSwitch cancel;
        // Held while the checks are handed over, so a bar that stopped the checking gets none.
        std::mutex handing;
    };
    std::shared_ptr<Checking> checking_;
    std::thread checker_;
};

} // namespace view
