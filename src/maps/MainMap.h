#pragma once

// The main window's map: the receiver of map requests and the "Mappa" menu.
// A request is a word (SQUARE, WAZ, FIELD, ITALIA) followed by hh:mm:ss, or
// hh:mm:ss alone for a country map with its pointer.

#include <QObject>
#include <QString>
#include <functional>

namespace vesk::imageview {
class MapView;
}

namespace vesk::maps {

class MainMap : public QObject {
    Q_OBJECT
public:
    // status shows a line in the main window's status bar.
    MainMap(imageview::MapView& view, std::function<void(const QString&)> status, QObject* parent = nullptr);
    ~MainMap() override;
    // The map of the main window (the last one made), or nullptr.
    static MainMap* instance();

    imageview::MapView& view() { return view_; }
    bool readout() const { return readout_; }

    // Shows ProgramFolder/MapImage unless already shown and draws the pointer;
    // false when the picture could not be shown.
    bool showMapImage(const QString& path);

    // Menu "Mappa".
    void zoomIn();
    void zoomOne();
    void zoomOut();
    void fitWindow();
    void print();
    void toggleReadout() { readout_ = !readout_; }

public slots:
    void request(const QString& text);
    void selectionDrawn(int left, int top, int width, int height);
    void clicked();

private:
    void handle(const QString& text);

    imageview::MapView& view_;
    std::function<void(const QString&)> status_;
    QString last_ = QStringLiteral("Text1");
    bool readout_ = false;
    bool busy_ = false;
    QStringList queued_;
};

}  // namespace vesk::maps
