#pragma once
// "Permessi": an owner password, typed twice, and what stays allowed. Gathers them only.

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLineEdit;

class PermissionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PermissionsDialog(QWidget* parent = nullptr);

    QLineEdit* owner = nullptr;
    QLineEdit* again = nullptr;
    // One per engine::permission_names(), in its order.
    QList<QCheckBox*> allowed;

    int permissions() const;
    void set_permissions(int flags);
};

// Why the typed passwords cannot be used ("…"), or empty when they can.
QString owner_password_problem(const QString& owner, const QString& again);
