#pragma once

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <functional>
#include <optional>

class QLabel;
class QScrollBar;

namespace vesk {

namespace db {
class Recordset;
}

namespace maps {

// One worked square and whether any of its QSOs is confirmed.
struct SquareMark {
    QString square;
    bool confirmed = false;
    bool operator==(const SquareMark& o) const { return square == o.square && confirmed == o.confirmed; }
};

QString squareMapSql(const QString& filter);
// The squares of the grouped statement, confirmed when any row is; squares
// that differ only in letter case are one.
QList<SquareMark> groupSquares(db::Recordset& rs);
// A circle of radius 7 at each square's point; a square the lookup does not
// place is skipped.
using SquarePoint = std::function<std::optional<QPoint>(const QString& square)>;
void drawSquareCircles(QImage& image, const QList<SquareMark>& marks, const SquarePoint& point);
// The point of a square in table Square (SquareTable), if it has one; the
// square in either letter case.
std::optional<QPoint> squareTablePoint(const QString& square);

}  // namespace maps

// "Mappa Square": the worked squares of a selection on the map of Europe.
class MappaSquare : public QMainWindow {
    Q_OBJECT
public:
    explicit MappaSquare(QWidget* parent = nullptr);

    QLabel* PicBuf1;
    QScrollBar* VScroll;
    QScrollBar* HScroll;
    QAction* cmStampa;
    QAction* cmOnlySquare;
    QAction* cmRidisegna;  // F5: the double click's redraw

    const QImage& picture() const { return picture_; }
    const QList<maps::SquareMark>& marks() const { return marks_; }
    void DrawSquares();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmStampa_Click();
    void cmOnlySquare_Click();
    void layoutPicture();
    void fitToPicture();

    QWidget* area_;
    QImage picture_;
    QList<maps::SquareMark> marks_;
};

}  // namespace vesk
