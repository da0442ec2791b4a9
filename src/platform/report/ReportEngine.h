#pragma once

// The report engine: rows laid out in pages as a report file says (the page
// model), then handed page by page to a sink, which keeps them (tests) or
// draws them on a printer. Only one page is held at a time, so memory does
// not grow with the length of the report.

#include "platform/print/Printer.h"
#include "platform/report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QSizeF>
#include <QVariant>
#include <QVector>

namespace vesk::db {
class Database;
}

namespace vesk::report {

// A text at a position in millimetres from the top-left corner of the sheet:
// its top-left corner, or its top-right corner when right-aligned.
struct TextRun {
    double x = 0, y = 0;
    QString text;
    print::FontSpec font;
    print::TextAlign align = print::TextAlign::Left;
};

struct Rule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Page {
    int number = 1;
    QList<TextRun> texts;
    QList<Rule> rules;
    // The texts of each baseline, top to bottom, joined by " | " in x order.
    QStringList lines() const;
};

class PageSink {
public:
    virtual ~PageSink() = default;
    // The sheet size in millimetres for an orientation.
    virtual QSizeF sheetMm(print::Orientation orientation) = 0;
    virtual void page(const Page& page) = 0;
};

// Keeps every page (A4 sheets).
class PageModel : public PageSink {
public:
    QSizeF sheetMm(print::Orientation orientation) override;
    void page(const Page& page) override { pages.append(page); }
    QList<Page> pages;
};

// Draws each page on a printer, the sheet turned as the layout says, and
// forgets it.
class PrinterSink : public PageSink {
public:
    explicit PrinterSink(print::Printer& printer) : printer_(printer) {}
    QSizeF sheetMm(print::Orientation orientation) override;
    void page(const Page& page) override;
    int pageCount() const { return pages_; }

private:
    print::Printer& printer_;
    int pages_ = 0;
};

// A value as a column's format prints it: dates dd/MM/yyyy, times HH:mm,
// Yes/No "Sì" or nothing, Null as nothing; the line breaks and tabs of a
// text as blanks (a row is one line).
QString formatValue(const QVariant& value, Format format);

// Room between a column's edge and its text, on either side.
constexpr double kCellPadMm = 0.8;

// A text as it fits a width: whole when it fits, otherwise cut and ended
// with "…" (the blanks before it dropped); empty when not even "…" fits.
QString fitText(const QString& text, const print::FontSpec& font, double widthMm);

// Lays rows out in pages: the title, header and column headings at the top
// of every page, the footer at its foot, the rows below the headings until
// the next would cross the footer. A report with no row is one page. A
// value wider than its column is cut with fitText. A heading wider than its
// column is printed smaller, down to kSmallestHeadingPt, on the same
// baseline; only past that is it cut. A column that passes the right margin
// ends there; the title gives way to the header.
constexpr double kSmallestHeadingPt = 5;

// The heading font of a column: the layout's, or smaller until the heading
// fits the width (not below kSmallestHeadingPt).
print::FontSpec headingFontFor(const QString& heading, const print::FontSpec& font, double widthMm);

class ReportWriter {
public:
    ReportWriter(const Layout& layout, PageSink& sink, const QDate& printed);
    // One value per column of the layout, in its order.
    void addRow(const QVector<QVariant>& values);
    // Sends the last page; the number of pages.
    int finish();

private:
    void startPage();
    QString expand(const QString& text) const;
    // The left or right end of a column's text, as the column is aligned.
    double textX(int i) const;

    const Layout& layout_;
    PageSink& sink_;
    QDate printed_;
    QSizeF sheet_;
    Page page_;
    bool open_ = false;
    int pages_ = 0;
    double y_ = 0, bodyTop_ = 0, bodyBottom_ = 0, rowHeight_ = 0;
    QVector<double> x_;      // left edge of each column
    QVector<double> width_;  // room for each column's text, inside the page
};

// Prints every row of a table in the order it was written (rowid). Fields
// of the layout the table lacks are a DbError (3265) naming the field.
// Returns the number of pages.
int printTable(db::Database& db, const QString& table, const Layout& layout, PageSink& sink, const QDate& printed);

}  // namespace vesk::report
