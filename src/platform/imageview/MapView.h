#pragma once

// The picture-with-annotations control the map windows draw on: one picture
// at a zoom in percent, scrolled, with annotations drawn at window positions
// (screen pixels from the top-left corner of the view). ImageView is the
// widget; RecordingView keeps what was drawn, for tests.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace vesk::imageview {

enum class Kind { None = 0, Line = 1, FilledBox = 4, Picture = 5, Stamp = 8 };
enum class Fill { Transparent = 0, Opaque = 1 };

// One drawn annotation, in window coordinates at the time it was drawn.
struct Annotation {
    Kind kind = Kind::None;
    QRect box;  // left, top, width, height as passed to draw()
    QColor fillColor, lineColor;
    Fill fillStyle = Fill::Opaque;
    int lineWidth = 1;
    bool fontBold = false;
    int fontSize = 8;
    QString picturePath;
    QString text;
};

// Every pixel with the colour of pixel (0,0) made transparent.
QImage colourKeyed(const QImage& image);

class MapView {
public:
    virtual ~MapView() = default;

    // Loads and shows a picture at zoom 100, dropping every annotation;
    // false (and nothing changes) when the file is not a readable picture.
    virtual bool showPicture(const QString& path) = 0;
    virtual double zoom() const = 0;
    virtual void setZoom(double percent) = 0;
    virtual int scrollX() const = 0;
    virtual int scrollY() const = 0;
    virtual void setScrollX(int x) = 0;
    virtual void setScrollY(int y) = 0;
    // 0 when no picture is shown.
    virtual int pictureWidth() const = 0;
    // The visible area in screen pixels.
    virtual QSize clientSize() const = 0;
    virtual void refresh() = 0;
    // Fits the last selection rectangle into the view; false when there is none.
    virtual bool zoomToSelection() = 0;
    // The picture with its annotations, as shown at zoom 100.
    virtual QImage rendered() const = 0;

    // Annotation state.
    void setKind(Kind k) { current_.kind = k; }
    Kind kind() const { return current_.kind; }
    void setFillColor(const QColor& c) { current_.fillColor = c; }
    void setFillStyle(Fill f) { current_.fillStyle = f; }
    void setLineColor(const QColor& c) { current_.lineColor = c; }
    void setLineWidth(int w) { current_.lineWidth = w; }
    void setFont(bool bold, int pointSize)
    {
        current_.fontBold = bold;
        current_.fontSize = pointSize;
    }
    // The bitmap of the next picture annotation; false when it cannot be read.
    bool setAnnotationPicture(const QString& path);
    const QImage& annotationPicture() const { return picture_; }
    void setStampText(const QString& text) { current_.text = text; }

    // Draws one annotation of the current kind at window position (left, top);
    // a line runs to (left + width, top + height), a box covers width x height.
    void draw(int left, int top, int width = 0, int height = 0);

protected:
    virtual void add(const Annotation& a) = 0;

private:
    Annotation current_;
    QImage picture_;
};

// Test stand-in: keeps the state and every annotation drawn.
class RecordingView : public MapView {
public:
    bool showPicture(const QString& path) override;
    double zoom() const override { return zoom_; }
    void setZoom(double percent) override { zoom_ = percent; }
    int scrollX() const override { return sx_; }
    int scrollY() const override { return sy_; }
    void setScrollX(int x) override { sx_ = x; }
    void setScrollY(int y) override { sy_ = y; }
    int pictureWidth() const override { return picture.isEmpty() ? 0 : pictureSize.width(); }
    QSize clientSize() const override { return client; }
    void refresh() override { ++refreshes; }
    bool zoomToSelection() override
    {
        if (!hasSelection) return false;
        ++selectionZooms;
        return true;
    }
    QImage rendered() const override;

    QString picture;  // path of the picture shown
    QSize pictureSize;
    QSize client{640, 480};
    QList<Annotation> drawn;
    int loads = 0, refreshes = 0, selectionZooms = 0;
    bool hasSelection = false;

protected:
    void add(const Annotation& a) override { drawn.append(a); }

private:
    double zoom_ = 100;
    int sx_ = 0, sy_ = 0;
};

}  // namespace vesk::imageview
