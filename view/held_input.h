#pragma once
// Keeps the user's clicks and keys from a window while work the window waits for runs elsewhere:
// the operation that waits is still on the stack, so no other may start in between.

#include <QObject>
#include <QPointer>

class QWidget;

class HeldInput : public QObject {
public:
    // Holds input to `window` and every widget in it (not to windows of their own, such as a
    // progress dialog), and requests to close it, until this is dropped.
    explicit HeldInput(QWidget* window);
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};
