#pragma once

// A report file: how the rows of a table are laid out on the page. The
// format is described at the top of every shipped .rpt file; in short:
//
//   # comment                     blank lines and "#" lines are skipped
//   [page]                        orientation, margins, title, header, footer
//   [fonts]                       title, heading, body, footer: face, points[, bold]
//   [column]                      one section per column, left to right:
//                                 field, heading, width (mm), align, format
//
// Unknown keys and sections are errors, so a misspelt key does not go
// unnoticed.

#include "platform/print/Printer.h"

#include <QList>
#include <QString>

namespace vesk::report {

enum class Format { Text, Date, Time, DateTime, YesNo, Number };

struct Column {
    QString field;    // the table's field
    QString heading;  // printed above the column
    double widthMm = 20;
    print::TextAlign align = print::TextAlign::Left;
    Format format = Format::Text;
};

struct Layout {
    print::Orientation orientation = print::Orientation::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString title;
    QString header;                             // right of the title; {date}
    QString footer = QStringLiteral("{page}");  // foot of the page; {page}, {date}
    print::FontSpec titleFont{QStringLiteral("Arial"), 12, true};
    print::FontSpec headingFont{QStringLiteral("Arial"), 8, true};
    print::FontSpec bodyFont{QStringLiteral("Arial"), 8, false};
    print::FontSpec footerFont{QStringLiteral("Arial"), 7, false};
    QList<Column> columns;
    // The name of the printed report, for {report} in the title, header and
    // footer; given by the program, not by the file.
    QString report;

    // The sum of the column widths.
    double tableWidthMm() const;
};

// Reads a report file. On failure returns false with an Italian message
// naming the file (and the line) in *error.
bool parseLayout(const QString& text, Layout* layout, QString* error);
bool loadLayout(const QString& path, Layout* layout, QString* error);

}  // namespace vesk::report
