#include "maps/MainMap.h"

#include "common/SharedState.h"
#include "maps/MapGeometry.h"
#include "maps/Overlays.h"
#include "platform/imageview/MapView.h"
#include "platform/print/Printer.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace vesk::maps {

namespace {
QPointer<MainMap> current;
}

MainMap::MainMap(imageview::MapView& view, std::function<void(const QString&)> status, QObject* parent)
    : QObject(parent), view_(view), status_(std::move(status))
{
    current = this;
}

MainMap::~MainMap() = default;

MainMap* MainMap::instance() { return current.data(); }

void MainMap::request(const QString& text)
{
    if (text == last_) return;
    last_ = text;
    // A request that arrives while one is drawn waits for it.
    queued_.append(text);
    if (busy_) return;
    busy_ = true;
    // A request that fails is reported; the ones after it are still drawn.
    while (!queued_.isEmpty()) {
        const QString next = queued_.takeFirst();
        ui::guarded([&] { handle(next); });
    }
    busy_ = false;
}

void MainMap::handle(const QString& text)
{
    if (!showMapImage(QDir(ProgramFolder).filePath(MapImage))) return;
    if (text.left(6) == QLatin1String("SQUARE")) displaySquare(view_);
    if (text.left(3) == QLatin1String("WAZ")) displayZone(view_);
    if (text.left(5) == QLatin1String("FIELD")) displayField(view_);
    if (text.left(6) == QLatin1String("ITALIA")) displayItalia(view_);
}

bool MainMap::showMapImage(const QString& path)
{
    const QString upper = path.toUpper();
    if (upper != CurrentMapPath) {
        const QString file = programFile(QFileInfo(path).fileName());
        ui::WaitCursor wait;
        const bool shown = QFileInfo(file).isFile() && view_.showPicture(file);
        if (!shown) {
            if (status_) status_(QStringLiteral("Mappa non trovata: %1").arg(QFileInfo(path).fileName()));
            view_.refresh();
            return false;
        }
        CurrentMapPath = upper;
        view_.setZoom(100);
    }
    const int x = MapPointerX, y = MapPointerY;
    if (x != 0 && y != 0 && view_.setAnnotationPicture(programFile(QStringLiteral("Pointer.bmp")))) {
        const double z = view_.zoom();
        view_.setKind(imageview::Kind::Picture);
        view_.setFillStyle(imageview::Fill::Transparent);
        const QPoint at = markerTopLeft(x, y, z, view_.scrollX(), view_.scrollY());
        view_.draw(at.x(), at.y());
        view_.setKind(imageview::Kind::Line);
        view_.draw(0, 0, 0, 0);
        view_.setKind(imageview::Kind::None);
        const QSize client = view_.clientSize();
        if (!pointInView(x, y, z, view_.scrollX(), view_.scrollY(), client.width(), client.height())) {
            const QPoint to = scrollToShow(x, y, z, client.width(), client.height());
            view_.setScrollX(to.x());
            view_.setScrollY(to.y());
        }
    }
    view_.refresh();
    return true;
}

void MainMap::zoomIn()
{
    view_.setZoom(view_.zoom() + 25);
    view_.refresh();
}

void MainMap::zoomOne()
{
    view_.setZoom(100);
    view_.refresh();
}

void MainMap::zoomOut()
{
    if (view_.zoom() > 25) view_.setZoom(view_.zoom() - 25);
    view_.refresh();
}

void MainMap::fitWindow()
{
    const int width = view_.pictureWidth();
    if (width <= 0) return;
    view_.setZoom(double(view_.clientSize().width()) / width * 100);
    view_.refresh();
}

void MainMap::print()
{
    if (view_.pictureWidth() <= 0) return;
    const QImage image = view_.rendered();
    if (image.isNull()) return;
    auto printer = print::openPrinter(ProgramFolder, QStringLiteral("Mappa"));
    if (!printer) return;
    printer->setScaleMm();
    // Fitted to the page, the proportions kept.
    const double pw = printer->printableWidthMm(), ph = printer->printableHeightMm();
    const double scale = std::min(pw / image.width(), ph / image.height());
    printer->picture(image, 0, 0, image.width() * scale, image.height() * scale);
    printer->endDoc();
    print::showOutcome(*printer, QString());
}

void MainMap::selectionDrawn(int left, int top, int, int)
{
    if (readout_) ui::msgBox(coordinateText(view_.scrollX(), view_.scrollY(), left, top));
    else view_.zoomToSelection();
}

void MainMap::clicked() { view_.zoomToSelection(); }

}  // namespace vesk::maps
