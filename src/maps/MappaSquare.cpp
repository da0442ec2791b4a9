#include "maps/MappaSquare.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "maps/Overlays.h"
#include "platform/db/DbError.h"
#include "platform/diag/Diagnostics.h"
#include "platform/print/Printer.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowKeys.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace vesk {

namespace maps {

QString squareMapSql(const QString& filter)
{
    const QString cond = filter.isEmpty() ? QStringLiteral("WHERE Locator<>''") : QStringLiteral(" AND Locator<>''");
    return QStringLiteral("SELECT Left(Locator,4) as Square,QslRicevuta FROM Log ") + filter + cond +
           QStringLiteral(" GROUP BY Left(Locator,4),QslRicevuta ORDER BY Left(Locator,4),QslRicevuta");
}

QList<SquareMark> groupSquares(db::Recordset& rs)
{
    QList<SquareMark> out;
    if (rs.bof() && rs.eof()) return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString square = rs.value(0).toString();
        const QVariant qsl = rs.value(1);
        const bool confirmed = !qsl.isNull() && qsl.toInt() != 0;
        if (out.isEmpty() || out.back().square.compare(square, Qt::CaseInsensitive) != 0) out.append({square, false});
        if (confirmed) out.back().confirmed = true;
    }
    return out;
}

void drawSquareCircles(QImage& image, const QList<SquareMark>& marks, const SquarePoint& point)
{
    if (image.isNull()) return;
    QPainter p(&image);
    for (const SquareMark& m : marks) {
        const auto at = point(m.square);
        if (!at) continue;
        p.setPen(QPen(m.confirmed ? QColor(0, 128, 0) : QColor(128, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(*at), 7, 7);
    }
}

std::optional<QPoint> squareTablePoint(const QString& square)
{
    if (!SquareTable) return std::nullopt;
    SquareTable->seek(QStringLiteral("="), {square.toUpper()});
    if (SquareTable->noMatch()) return std::nullopt;
    return QPoint(SquareTable->value(QStringLiteral("X")).toInt(), SquareTable->value(QStringLiteral("Y")).toInt());
}

}  // namespace maps

MappaSquare::MappaSquare(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MappaSquare"));
    setWindowTitle(QStringLiteral("Mappa Square"));
    setAttribute(Qt::WA_DeleteOnClose);
    cmStampa = menuBar()->addAction(QStringLiteral("&Print"));
    cmStampa->setObjectName(QStringLiteral("cmStampa"));
    cmOnlySquare = menuBar()->addAction(QStringLiteral("&Only square"));
    cmOnlySquare->setObjectName(QStringLiteral("cmOnlySquare"));
    ui::connectGuarded(cmStampa, &QAction::triggered, this, [this] { cmStampa_Click(); });
    ui::connectGuarded(cmOnlySquare, &QAction::triggered, this, [this] { cmOnlySquare_Click(); });
    // F5 draws the circles again, as a double click on the map does.
    cmRidisegna = new QAction(this);
    cmRidisegna->setObjectName(QStringLiteral("cmRidisegna"));
    cmRidisegna->setShortcut(Qt::Key_F5);
    addAction(cmRidisegna);
    ui::connectGuarded(cmRidisegna, &QAction::triggered, this, [this] { DrawSquares(); });
    ui::closesByKeys(this);

    area_ = new QWidget(this);
    setCentralWidget(area_);
    PicBuf1 = new QLabel(area_);
    PicBuf1->setObjectName(QStringLiteral("PicBuf1"));
    PicBuf1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PicBuf1->setAccessibleName(QStringLiteral("Mappa"));
    PicBuf1->setAccessibleDescription(
        QStringLiteral("Frecce, Pag su, Pag giù, Home e Fine scorrono la mappa; F5 ridisegna gli square"));
    PicBuf1->installEventFilter(this);
    VScroll = new QScrollBar(Qt::Vertical, area_);
    VScroll->setObjectName(QStringLiteral("VScroll"));
    HScroll = new QScrollBar(Qt::Horizontal, area_);
    HScroll->setObjectName(QStringLiteral("HScroll"));
    // An arrow key moves the map by a few of its pixels at a time.
    VScroll->setSingleStep(20);
    HScroll->setSingleStep(20);
    connect(VScroll, &QScrollBar::valueChanged, this, [this](int v) { PicBuf1->move(-HScroll->value(), -v); });
    connect(HScroll, &QScrollBar::valueChanged, this, [this](int h) { PicBuf1->move(-h, -VScroll->value()); });
    resize(800, 600);

    ui::WaitCursor wait;
    try {
        if (MainDatabase) {
            auto rs = MainDatabase->openSnapshot(maps::squareMapSql(SelectionFilter));
            marks_ = maps::groupSquares(*rs);
        }
        const QString file = maps::programFile(QStringLiteral("Square.jpg"));
        if (QFileInfo(file).isFile()) picture_.load(file);
    } catch (const db::DbError& e) {
        qCWarning(lcMaps) << "square map:" << e.number() << e.text();
    }
    if (!picture_.isNull()) picture_ = picture_.convertToFormat(QImage::Format_RGB32);
    fitToPicture();
    DrawSquares();
    PlaceNewWindow(this);
}

void MappaSquare::fitToPicture()
{
    // The whole picture when the screen holds it, otherwise the screen's free area.
    if (picture_.isNull()) return;
    QSize size = picture_.size() +
                 QSize(VScroll->sizeHint().width(), HScroll->sizeHint().height() + menuBar()->sizeHint().height());
    if (const QScreen* s = screen()) {
        const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        size = size.boundedTo(s->availableGeometry().size() - QSize(0, title));
    }
    resize(size);
}

void MappaSquare::DrawSquares()
{
    maps::drawSquareCircles(picture_, marks_, maps::squareTablePoint);
    PicBuf1->setPixmap(QPixmap::fromImage(picture_));
    PicBuf1->resize(picture_.isNull() ? QSize(0, 0) : picture_.size());
    layoutPicture();
}

void MappaSquare::layoutPicture()
{
    const int across = VScroll->sizeHint().width(), down = HScroll->sizeHint().height();
    const int innerWidth = std::max(0, area_->width() - across), innerHeight = std::max(0, area_->height() - down);
    VScroll->setGeometry(innerWidth, 0, across, innerHeight);
    HScroll->setGeometry(0, innerHeight, innerWidth, down);
    VScroll->setRange(0, std::max(0, PicBuf1->height() - innerHeight));
    HScroll->setRange(0, std::max(0, PicBuf1->width() - innerWidth));
    VScroll->setPageStep(std::max(1, innerHeight));
    HScroll->setPageStep(std::max(1, innerWidth));
    PicBuf1->move(0, 0);
}

void MappaSquare::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutPicture();
}

bool MappaSquare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PicBuf1 && event->type() == QEvent::MouseButtonDblClick) ui::guarded([this] { DrawSquares(); });
    return QMainWindow::eventFilter(watched, event);
}

void MappaSquare::keyPressEvent(QKeyEvent* event)
{
    // The keys scroll the map as its scroll bars do.
    const struct {
        int key;
        QScrollBar* bar;
        QAbstractSlider::SliderAction action;
    } keys[] = {{Qt::Key_Up, VScroll, QAbstractSlider::SliderSingleStepSub},
                {Qt::Key_Down, VScroll, QAbstractSlider::SliderSingleStepAdd},
                {Qt::Key_PageUp, VScroll, QAbstractSlider::SliderPageStepSub},
                {Qt::Key_PageDown, VScroll, QAbstractSlider::SliderPageStepAdd},
                {Qt::Key_Left, HScroll, QAbstractSlider::SliderSingleStepSub},
                {Qt::Key_Right, HScroll, QAbstractSlider::SliderSingleStepAdd},
                {Qt::Key_Home, HScroll, QAbstractSlider::SliderToMinimum},
                {Qt::Key_End, HScroll, QAbstractSlider::SliderToMaximum}};
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        for (const auto& k : keys)
            if (event->key() == k.key) {
                k.bar->triggerAction(k.action);
                if (k.key == Qt::Key_Home || k.key == Qt::Key_End) VScroll->triggerAction(k.action);
                return;
            }
    QMainWindow::keyPressEvent(event);
}

void MappaSquare::cmOnlySquare_Click()
{
    ui::WaitCursor wait;
    const QSize size = picture_.isNull() ? PicBuf1->size() : picture_.size();
    if (size.isEmpty()) return;
    picture_ = QImage(size, QImage::Format_RGB32);
    picture_.fill(palette().color(QPalette::Window));
    DrawSquares();
}

void MappaSquare::cmStampa_Click()
{
    std::unique_ptr<print::Printer> printer;
    {
        ui::WaitCursor wait;
        const QImage image = grab().toImage();
        printer = print::openPrinter(ProgramFolder, QStringLiteral("Mappa Square"));
        if (!printer) return;
        printer->setScaleMm();
        printer->printText(QString());
        const double pw = printer->printableWidthMm(), ph = printer->printableHeightMm();
        const double scale = std::min(pw / image.width(), ph / image.height());
        printer->picture(image, 0, printer->pos().y(), image.width() * scale, image.height() * scale);
        printer->endDoc();
    }
    print::showOutcome(*printer, windowTitle());
}

}  // namespace vesk
