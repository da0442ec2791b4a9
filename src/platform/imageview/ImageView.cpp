#include "platform/imageview/ImageView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>

namespace vesk::imageview {

ImageView::ImageView(QWidget* parent) : QGraphicsView(parent), scene_(new QGraphicsScene(this))
{
    setScene(scene_);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemBoundingRect);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(palette().window());
    // The keys go to the view, which carries the name a screen reader reads,
    // not to the unnamed area inside it.
    viewport()->setFocusProxy(this);
    connect(this, &QGraphicsView::rubberBandChanged, this, [this](QRect band, QPointF, QPointF) {
        if (!band.isNull()) {
            band_ = band;
            dragged_ = true;
        }
    });
}

bool ImageView::showPicture(const QString& path)
{
    QPixmap pixmap;
    if (!pixmap.load(path)) return false;
    scene_->clear();
    picture_ = scene_->addPixmap(pixmap);
    picture_->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    // Annotations are children of the picture and clipped to it: what falls
    // outside the picture neither shows nor widens the scroll range.
    picture_->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    scene_->setSceneRect(pixmap.rect());
    selection_ = QRectF();
    setTransform(QTransform());
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    return true;
}

double ImageView::zoom() const { return transform().m11() * 100; }

void ImageView::setZoom(double percent)
{
    const QPointF keep(scrollX(), scrollY());
    setTransform(QTransform::fromScale(percent / 100, percent / 100));
    setScrollX(int(keep.x()));
    setScrollY(int(keep.y()));
}

int ImageView::scrollX() const { return horizontalScrollBar()->value(); }
int ImageView::scrollY() const { return verticalScrollBar()->value(); }
void ImageView::setScrollX(int x) { horizontalScrollBar()->setValue(x); }
void ImageView::setScrollY(int y) { verticalScrollBar()->setValue(y); }

int ImageView::pictureWidth() const { return picture_ ? picture_->pixmap().width() : 0; }

void ImageView::refresh() { viewport()->update(); }

bool ImageView::zoomToSelection()
{
    if (selection_.isEmpty()) return false;
    fitInView(selection_, Qt::KeepAspectRatio);
    return true;
}

QImage ImageView::rendered() const
{
    if (!picture_) return QImage();
    const QRectF r = scene_->sceneRect();
    QImage image(r.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    scene_->render(&p, QRectF(QPointF(0, 0), r.size()), r);
    return image;
}

int ImageView::annotationCount() const { return picture_ ? int(picture_->childItems().size()) : 0; }

QPointF ImageView::toPicture(int wx, int wy) const
{
    const double z = zoom() / 100;
    return QPointF((wx + scrollX()) / z, (wy + scrollY()) / z);
}

void ImageView::add(const Annotation& a)
{
    if (!picture_) return;
    const double z = zoom() / 100;
    const QPointF at = toPicture(a.box.left(), a.box.top());
    const QSizeF size(a.box.width() / z, a.box.height() / z);
    QGraphicsItem* item = nullptr;
    switch (a.kind) {
    case Kind::Line: {
        if (a.box.width() == 0 && a.box.height() == 0) return;  // a flush, nothing to see
        QPen pen(a.lineColor.isValid() ? a.lineColor : QColor(Qt::black));
        pen.setWidthF(std::max(1, a.lineWidth) / z);
        item = new QGraphicsLineItem(QLineF(at, at + QPointF(size.width(), size.height())), picture_);
        static_cast<QGraphicsLineItem*>(item)->setPen(pen);
        break;
    }
    case Kind::FilledBox: {
        auto* box = new QGraphicsRectItem(QRectF(at, size), picture_);
        QColor fill = a.fillColor.isValid() ? a.fillColor : QColor(Qt::black);
        if (a.fillStyle == Fill::Transparent) {
            // See-through: the map stays readable under the box.
            box->setPen(QPen(fill, 1.5 / z));
            fill.setAlpha(90);
        } else {
            box->setPen(Qt::NoPen);
        }
        box->setBrush(fill);
        item = box;
        break;
    }
    case Kind::Picture: {
        if (annotationPicture().isNull()) return;
        auto* pic = new QGraphicsPixmapItem(QPixmap::fromImage(colourKeyed(annotationPicture())), picture_);
        pic->setPos(at);
        item = pic;
        break;
    }
    case Kind::Stamp: {
        auto* text = new QGraphicsSimpleTextItem(a.text, picture_);
        QFont font;
        font.setBold(a.fontBold);
        font.setPointSize(std::max(1, a.fontSize));
        text->setFont(font);
        text->setPos(at);
        item = text;
        break;
    }
    case Kind::None: return;
    }
    Q_UNUSED(item);
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    dragged_ = false;
    band_ = QRect();
    QGraphicsView::mousePressEvent(event);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (dragged_ && !band_.isEmpty()) {
        selection_ = mapToScene(band_).boundingRect();
        const QRect band = band_;
        dragged_ = false;
        emit selectionDrawn(band.left(), band.top(), band.width(), band.height());
    } else {
        emit clicked();
    }
}

}  // namespace vesk::imageview
