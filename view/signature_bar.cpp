#include "view/signature_bar.h"

#include "engine/document.h"
#include "engine/work_progress.h"
#include "view/retired_threads.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace view {

namespace {

// The line's colours by verdict: green for a valid signature, amber for one whose certificate is
// not trusted, red for one that does not hold.
QString line_style(engine::SignatureCheck::Status status) {
    switch (status) {
    case engine::SignatureCheck::Status::Valid:
        return "background:#dcfce7; color:#14532d; border:1px solid #86efac;";
    case engine::SignatureCheck::Status::Untrusted:
        return "background:#fef3c7; color:#78350f; border:1px solid #fcd34d;";
    default:
        return "background:#fee2e2; color:#7f1d1d; border:1px solid #fca5a5;";
    }
}

QString mark(engine::SignatureCheck::Status status) {
    switch (status) {
    case engine::SignatureCheck::Status::Valid:
        return "✅ ";
    case engine::SignatureCheck::Status::Untrusted:
        return "⚠️ ";
    default:
        return "❌ ";
    }
}

} // namespace

SignatureBar::SignatureBar(QWidget* parent) : QFrame(parent) {
    setObjectName("signature_bar");
    lines_ = new QVBoxLayout(this);
    lines_->setContentsMargins(8, 4, 8, 4);
    lines_->setSpacing(2);
    hide();
}

SignatureBar::~SignatureBar() {
    stop_checking();
}

void SignatureBar::stop_checking() {
    if (checking_) {
        const std::lock_guard hold(checking_->handing);
        checking_->cancel.cancel();
    }
    // The checker may still be opening or dropping its copy of a long document: it ends on its own.
    view::retire_thread(std::move(checker_));
    checking_.reset();
}

void SignatureBar::clear() {
    stop_checking();
    ++serial_;
    path_.clear();
    checks_.clear();
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    hide();
}

void SignatureBar::show_document(const QString& path, engine::Secret password,
                                 std::shared_ptr<const std::vector<int>> numbers) {
    clear();
    path_ = path;
    const quint64 serial = serial_;
    checking_ = std::make_shared<Checking>();
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    checker_ = std::thread([this, serial, path = std::move(own_path), password = std::move(password),
                            shared = checking_, numbers = std::move(numbers)]() mutable {
        engine::WorkProgress work;
        work.cancel = &shared->cancel;
        const engine::WorkScope scope(work);
        const engine::ReadingOnly reading;
        std::vector<engine::SignatureCheck> checks;
        try {
            // The bar's own copy: its MuPDF objects live and go on this thread.
            engine::Document doc = engine::Document::open(path);
            if (doc.needs_password())
                doc.authenticate(password);
            password = engine::Secret();
            if (numbers)
                doc.take_pages(*numbers);
            checks = engine::check_signatures(doc);
        } catch (const std::exception&) {
            // A document that cannot be read shows no signatures; the page view says what it can.
            checks.clear();
        }
        const std::lock_guard hold(shared->handing);
        if (shared->cancel.cancelled())
            return;
        QMetaObject::invokeMethod(
            this, [this, serial, checks = std::move(checks)]() mutable { take(serial, std::move(checks)); },
            Qt::QueuedConnection);
    });
}

void SignatureBar::take(quint64 serial, std::vector<engine::SignatureCheck> checks) {
    if (serial != serial_)
        return;
    // It has handed the checks over: it is ending.
    view::retire_thread(std::move(checker_));
    checking_.reset();
    checks_ = std::move(checks);
    for (size_t i = 0; i < checks_.size(); ++i) {
        auto* line = new QPushButton(mark(checks_[i].status) + engine::signature_summary(checks_[i]));
        line->setObjectName(QString("signature_line_%1").arg(i));
        line->setFlat(true);
        line->setCursor(Qt::PointingHandCursor);
        line->setToolTip("Dettagli della firma");
        line->setStyleSheet("QPushButton { text-align:left; padding:4px 8px; border-radius:4px; " +
                            line_style(checks_[i].status) + " }");
        connect(line, &QPushButton::clicked, this, [this, i] { emit details_wanted(int(i)); });
        lines_->addWidget(line);
    }
    setVisible(!checks_.empty());
    emit signatures_checked();
}

QString SignatureBar::line_text(int index) const {
    if (index < 0 || size_t(index) >= checks_.size())
        return {};
    return engine::signature_summary(checks_[size_t(index)]);
}

} // namespace view
