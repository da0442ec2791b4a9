#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vesk::ui {

// Knows every kind of window by name and the windows loaded, in load order.
// Each kind has one shared window, created on first use and created again
// after it closed; some kinds also open as new windows. Windows are deleted
// when they close.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    static WindowRegistry& instance();

    void registerKind(const QString& kind, Factory factory);
    bool hasKind(const QString& kind) const { return factories_.contains(kind); }

    // The shared window of a kind, loaded if needed but not shown; nullptr
    // for a kind nobody registered.
    QWidget* shared(const QString& kind);
    QWidget* sharedIfLoaded(const QString& kind) const;
    // Shown, not modal, and brought to the front.
    QWidget* showShared(const QString& kind);
    // A new window of the kind, loaded, not shown.
    QWidget* createNew(const QString& kind);
    QWidget* showNew(const QString& kind);

    // A window loaded by other means joins the load order.
    void track(QWidget* w);
    QList<QWidget*> loaded() const;

    // Closes the loaded windows in load order, except those given; stops and
    // returns false at the first that refuses.
    bool closeAll(const QList<QWidget*>& except = {});

    // Forgets every kind and closes every window (tests).
    void reset();

private:
    QWidget* make(const QString& kind);

    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<QWidget>> shared_;
    QList<QPointer<QWidget>> order_;
};

}  // namespace vesk::ui
