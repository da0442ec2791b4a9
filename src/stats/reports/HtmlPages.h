#pragma once

// Award pages in HTML. A template in the program folder falls into a head
// (up to the second table row), one row (the second) and a tail; the row is
// written once per grid row of the award window, its placeholders filled
// ("[CALL]" ...), in the window's order or newest QSO first ("by date",
// through SLog). Templates that are valid UTF-8 give UTF-8 pages, any other
// is read and written as Windows-1252. Templates may be of any size.

#include <QByteArray>
#include <QString>

namespace vesk::stats {

class AwardModel;

enum class PageOrder { Grid, ByDate };

// The three texts of a template; false when its markers are missing.
struct TemplateParts {
    QString head, row, tail;
};
bool splitTemplate(const QString& text, TemplateParts* parts);

// Replaces the first occurrence of placeholder (same letter case) by value;
// false when the row has none.
bool replaceFirst(QString& row, const QString& placeholder, const QString& value);

// "&", "<", ">" and the double quote as character references.
QString htmlEscape(const QString& text);

// A template's text and how it was encoded.
struct TemplateText {
    QString text;
    bool utf8 = true;
    bool bom = false;
};
TemplateText decodeTemplate(const QByteArray& bytes);
// Text back in the template's encoding; a character Windows-1252 lacks
// becomes a numeric character reference.
QByteArray encodePage(const QString& text, const TemplateText& as);

// The page commands. Each reads the window's grid (row 0 the header) and its
// filter, writes OUT_<template> in the program folder and returns true; on a
// missing template, an output that cannot be written or a database error it
// shows one message, leaves no partial page and returns false.
//   provinces: grid columns code, description, "Confermata"/"" ; Provincie.html
//   squares:   grid columns square, "Confermato"/""               ; Square.html
//   countries: grid columns code, description, "Confermato"/"", flag picture,
//              flag file name                                     ; Country.html
//   zones:     grid columns zone, "Confermata"/""                 ; Zone.html
bool writeProvincePage(const AwardModel& grid, const QString& filtro, PageOrder order);
bool writeSquarePage(const AwardModel& grid, const QString& filtro, PageOrder order);
bool writeCountryPage(const AwardModel& grid, const QString& filtro, PageOrder order);
bool writeZonePage(const AwardModel& grid, const QString& filtro);

}  // namespace vesk::stats
