#pragma once
// The options of "Firma digitale…": reason, place, and whether the signature shows on a page,
// as the written signature's picture or as a text block naming the signer.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

struct DigitalSignChoices {
    QString reason;   // "Motivo"
    QString location; // "Luogo"
    bool visible = false;
    int page = 1;         // 1-based, for a visible signature
    bool picture = false; // the written signature's picture; otherwise the text block
    bool operator==(const DigitalSignChoices&) const = default;

    static constexpr const char* TEXT_CHOICE = "Testo «Firmato digitalmente da …»";
    static constexpr const char* PICTURE_CHOICE = "Immagine della firma grafica";
};

class DigitalSignDialog : public QDialog {
    Q_OBJECT
public:
    // The page ranges over 1 to `max_page`.
    explicit DigitalSignDialog(int max_page, QWidget* parent = nullptr);

    QLineEdit* reason;
    QLineEdit* location;
    QCheckBox* visible;
    QSpinBox* page;
    QComboBox* look;

    DigitalSignChoices options() const;
    void set_options(const DigitalSignChoices& options);
};
