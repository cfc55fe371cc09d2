#pragma once
// "Firma grafica": what to sign with (an image file or a written text), on which page, at which
// width, text size and starting place. It only gathers the choices; sign_pdf reads them.

#include "overlay/signature_options.h"

#include <QDialog>
#include <QString>

class Prompt;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

inline const char* const WRITTEN_SIGNATURE = SignatureOptions::WRITTEN_KIND;

namespace overlay {

// What the user has still to give before signing, as the "Firma mancante" warning says it; empty
// when the options can be signed with.
QString signature_options_problem(const SignatureOptions& options);

} // namespace overlay

class SignatureDialog : public QDialog {
    Q_OBJECT
public:
    // The file picker goes through `prompt`, which outlives the dialog.
    SignatureDialog(Prompt& prompt, int max_page, QWidget* parent = nullptr);

    QComboBox* mode = nullptr;
    QLineEdit* file = nullptr;
    QPushButton* pick_btn = nullptr;
    QLineEdit* text = nullptr;
    QSpinBox* page = nullptr;
    QSpinBox* width = nullptr;
    QSpinBox* font_size = nullptr;
    QSpinBox* x = nullptr;
    QSpinBox* y = nullptr;
    QLabel* hint = nullptr;
    QDialogButtonBox* buttons = nullptr;

    // "Scegli firma PNG/JPG": a chosen file replaces the path; cancelling leaves it.
    void pick();

    // The values shown; set_options shows them, each number kept within its control's range.
    SignatureOptions options() const;
    void set_options(const SignatureOptions& options);

private:
    Prompt& prompt_;
};
