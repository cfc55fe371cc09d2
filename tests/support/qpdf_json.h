#pragma once
// A written PDF as qpdf reads it (qpdf --json), for checking what travels with the pages: the
// annotations of each page, the form's fields, the outline, the document information.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QpdfJson {
public:
    // Reads `path` with qpdf; fails the calling test (and holds nothing) when qpdf cannot.
    explicit QpdfJson(const QString& path, const QString& password = {});

    // The page objects in order, as "n 0 R".
    QStringList pages() const { return pages_; }
    // Object "n 0 R"'s value in qpdf's form: names as "/Name", references as "n 0 R", text strings
    // as "u:text"; an empty object for one the file lacks.
    QJsonObject object(const QString& ref) const;
    // The value behind `value` when it is a reference.
    QJsonValue resolve(const QJsonValue& value) const;
    // The annotations of page `index` (0-based), each as a word: its subtype, and for a link where
    // it leads: "Link>3" (to page 3, from 1), "Link>uri"; "Link>?" for a destination the file
    // does not hold. Every annotation's /P is checked to name its page ("P!" appended otherwise)
    // and a popup's /Parent to be an annotation of the same page ("Popup!" otherwise).
    QStringList annotations(int index) const;
    // The outline as "Title>page" words, from 1, a child list in parentheses after its parent:
    // "Inizio>1 Fine>3 (Seconda>2)".
    QString outline() const;
    // The form's terminal fields as "name=value@page".
    QStringList fields() const;
    // The document information's entry `key` ("/Title"), as text.
    QString info(const QString& key) const;
    // True when the catalog holds an XMP metadata stream.
    bool has_metadata() const;
    // The number of the page object `ref` names, from 1; 0 when it names no page.
    int page_number(const QString& ref) const;

private:
    QJsonObject objects_;
    QJsonObject root_;
    QStringList pages_;
    QJsonArray outlines_;
    QJsonObject acroform_;
};
