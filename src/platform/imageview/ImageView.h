#pragma once

#include "platform/imageview/MapView.h"

#include <QGraphicsView>

class QGraphicsPixmapItem;
class QGraphicsScene;

namespace vesk::imageview {

// The map control: a picture in a scene, annotations as items over it, so
// that they zoom and scroll with the picture. Dragging draws a selection
// rectangle; a press and release without dragging is a click.
class ImageView : public QGraphicsView, public MapView {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    bool showPicture(const QString& path) override;
    double zoom() const override;
    void setZoom(double percent) override;
    int scrollX() const override;
    int scrollY() const override;
    void setScrollX(int x) override;
    void setScrollY(int y) override;
    int pictureWidth() const override;
    QSize clientSize() const override { return size(); }
    void refresh() override;
    bool zoomToSelection() override;
    QImage rendered() const override;

    // Annotations drawn since the picture was shown.
    int annotationCount() const;

signals:
    void clicked();
    // The rectangle the operator drew, in window pixels.
    void selectionDrawn(int left, int top, int width, int height);

protected:
    void add(const Annotation& a) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF toPicture(int wx, int wy) const;

    QGraphicsScene* scene_;
    QGraphicsPixmapItem* picture_ = nullptr;
    QRect band_;        // the rectangle being drawn, window pixels
    QRectF selection_;  // the last one drawn, picture pixels
    bool dragged_ = false;
};

}  // namespace vesk::imageview
