#pragma once

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCloseEvent;

namespace vesk::ui {

// Knows every kind of window by name and the windows loaded, in load order.
// Each kind has one shared window, created on first use and created again
// after it closed; some kinds also open as new windows. Windows are deleted
// when they close.
//
// Each kind has an open flag: set when a window of the kind loads, cleared
// when any window of the kind closes (one flag for all the windows of a kind).
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    static WindowRegistry& instance();

    void registerKind(const QString& kind, Factory factory);
    bool hasKind(const QString& kind) const { return factories_.contains(kind); }
    // Every kind registered, sorted by name.
    QStringList kinds() const;

    // The shared window of a kind, loaded if needed but not shown; nullptr
    // for a kind nobody registered.
    QWidget* shared(const QString& kind);
    QWidget* sharedIfLoaded(const QString& kind) const;
    // Shown, not modal, and brought to the front.
    QWidget* showShared(const QString& kind);
    // A new window of the kind, loaded, not shown.
    QWidget* createNew(const QString& kind);
    QWidget* showNew(const QString& kind);

    // Brings `front` in front of the others with the keyboard once each
    // window of `shown` is on the screen (a window manager puts each window
    // it maps in front). `front` gets a frontEvent() first, to put the
    // keyboard where its work begins.
    void frontOnceShown(QWidget* front, const QList<QWidget*>& shown);
    static QEvent::Type frontEvent();

    // A window loaded by other means joins the load order.
    void track(QWidget* w);
    // The kind a window was made for ("" for windows loaded by other means).
    QString kindOf(const QWidget* w) const;

    bool isOpen(const QString& kind) const { return open_.contains(kind); }
    void setOpen(const QString& kind, bool open);
    QList<QWidget*> loaded() const;

    // Closes the loaded windows in load order, except those given; stops and
    // returns false at the first that refuses, given in refused.
    bool closeAll(const QList<QWidget*>& except = {}, QWidget** refused = nullptr);
    // Closes w and deletes it now, so that the next window of its kind loads
    // anew; false, and w kept, when it refuses or its close has to wait.
    bool unload(QWidget* w);

    // A window that refuses its close says why, for the one who asked
    // (the program's end tells the operator).
    static void refuseClose(QCloseEvent* event, QWidget* w, const QString& why);
    // Why w refused its last close: what it said, or why its close waits.
    static QString whyRefused(const QWidget* w);

    // Forgets every kind and closes every window (tests).
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* make(const QString& kind);

    QHash<QString, Factory> factories_;
    QHash<const QWidget*, QString> kinds_;
    QSet<QString> open_;
    QSet<QObject*> delivering_;
    QHash<QString, QPointer<QWidget>> shared_;
    QList<QPointer<QWidget>> order_;
};

// An open flag read and written under the name the program knows it by
// (LogOpen, HrdOpen): the registry keeps the value.
class OpenFlag {
public:
    explicit constexpr OpenFlag(const char* kind) : kind_(kind) {}
    operator bool() const { return WindowRegistry::instance().isOpen(kind()); }
    OpenFlag& operator=(bool open)
    {
        WindowRegistry::instance().setOpen(kind(), open);
        return *this;
    }
    OpenFlag& operator=(const OpenFlag& other) { return *this = bool(other); }
    OpenFlag(const OpenFlag&) = delete;
    QString kind() const { return QString::fromLatin1(kind_); }

private:
    const char* kind_;
};

}  // namespace vesk::ui
