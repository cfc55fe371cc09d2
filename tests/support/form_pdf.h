#pragma once
// A small form, written object by object: one 400 × 300 point page holding a text field "nome"
// (at most 10 characters), a check box "privacy" (state "Si"), a radio group "colore" of two
// buttons ("Rosso", "Verde"), a combo box "citta" (Roma, Milano, Torino) and a read-only text
// field "codice" (value "X1"). The buttons' "on" appearance is a blue square.

#include <QByteArray>
#include <QRect>
#include <QString>

// `broken` adds what damaged forms hold: a text field "orfano" with no widget, a field "anello"
// whose kids loop back to it, and a text field "senza_aspetto" whose widget has no default
// appearance (nor has the form).
// `scripted` adds scripts that would undo a fill were they run: the text field refuses every
// keystroke, the combo box's calculation sets it to "Torino", and the document's opening action
// empties "nome".
QByteArray form_pdf(bool broken = false, bool scripted = false);
// Writes form_pdf(broken, scripted) to `path`; fails the calling test when it cannot.
void write_form_pdf(const QString& path, bool broken = false, bool scripted = false);

// Where each widget is shown on the page, in points from its top-left corner.
inline const QRect NOME_BOX(20, 35, 200, 25);
inline const QRect PRIVACY_BOX(20, 85, 15, 15);
inline const QRect ROSSO_BOX(20, 125, 15, 15);
inline const QRect VERDE_BOX(60, 125, 15, 15);
inline const QRect CITTA_BOX(20, 165, 200, 25);
