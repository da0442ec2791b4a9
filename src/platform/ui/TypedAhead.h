#pragma once

// A question asked while the operator may still be typing (on leaving a
// field): the keys typed ahead must neither answer it nor land in a field.

#include <QElapsedTimer>
#include <QObject>

namespace vesk::ui {

// While one lives, keys reach only the message box in front, and the box
// takes no key typed ahead: in its first moments on screen it takes none at
// all, and a key that types a character (a letter, a digit, a blank) never
// answers it. Once it has been up a moment, Return, Escape, Tab, the arrows
// and Alt with a button's letter answer as usual. Keys it does not take are
// dropped: none is kept for the fields behind the box.
class TypedAheadGuard : public QObject {
public:
    // How long a box is up before it takes an answer.
    static constexpr int kPauseMs = 500;

    TypedAheadGuard();
    ~TypedAheadGuard() override;
    TypedAheadGuard(const TypedAheadGuard&) = delete;
    TypedAheadGuard& operator=(const TypedAheadGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer shown_;
};

}  // namespace vesk::ui
