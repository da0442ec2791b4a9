#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QWidget;

namespace vesk::ui {

// Shows a hint for the control under the mouse and clears it over the
// window's background.
class StatusHints : public QObject {
    Q_OBJECT
public:
    StatusHints(QObject* parent, std::function<void(const QString&)> show) : QObject(parent), show_(std::move(show)) {}
    void add(QWidget* control, const QString& hint);
    QString hintFor(QWidget* control) const { return hints_.value(static_cast<QObject*>(control)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> show_;
    QHash<QObject*, QString> hints_;
};

}  // namespace vesk::ui
