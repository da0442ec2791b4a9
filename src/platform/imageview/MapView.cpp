#include "platform/imageview/MapView.h"

#include <QImageReader>

namespace vesk::imageview {

QImage colourKeyed(const QImage& image)
{
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, 0);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

bool MapView::setAnnotationPicture(const QString& path)
{
    QImage image;
    if (!path.isEmpty()) image.load(path);
    picture_ = image;
    current_.picturePath = image.isNull() ? QString() : path;
    return !image.isNull();
}

void MapView::draw(int left, int top, int width, int height)
{
    if (current_.kind == Kind::None) return;
    Annotation a = current_;
    a.box = QRect(left, top, width, height);
    add(a);
}

bool RecordingView::showPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid()) return false;
    picture = path;
    pictureSize = size;
    zoom_ = 100;
    sx_ = sy_ = 0;
    drawn.clear();
    ++loads;
    return true;
}

QImage RecordingView::rendered() const
{
    QImage image(pictureSize.isValid() ? pictureSize : QSize(1, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace vesk::imageview
