#pragma once

// The main of a test that shows windows: the program's own application
// object, on which an error that a handler lets out reaches notify. There it
// fails the running test, naming the receiver, the event and the error.
//     VESK_TEST_MAIN(TestLogForm)

#include "platform/ui/Guard.h"

#include <QEvent>
#include <QMetaEnum>
#include <QtTest>
#include <exception>

namespace vesk::test {

// Errors that reached the event loop while no test function ran.
inline int& escapedOutsideTests()
{
    static int count = 0;
    return count;
}

inline QByteArray escapedErrorText(QObject* receiver, QEvent* event, std::exception_ptr error)
{
    QByteArray what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    QByteArray to = "?";
    if (receiver) {
        to = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty()) to += " \"" + receiver->objectName().toUtf8() + '"';
    }
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(event->type()));
    return "An error reached the event loop: " + what + " (receiver " + to + ", event " +
           (type ? QByteArray(type) : QByteArray::number(int(event->type()))) + ")";
}

// Fails the running test on each error that reaches GuardedApplication::notify.
inline void failOnEscapedErrors()
{
    ui::GuardedApplication::setEscapedErrorHandler([](QObject* receiver, QEvent* event, std::exception_ptr error) {
        const QByteArray text = escapedErrorText(receiver, event, error);
        if (QTest::currentTestFunction()) {
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        } else {
            qCritical("%s", text.constData());
            ++escapedOutsideTests();
        }
    });
}

}  // namespace vesk::test

#define VESK_TEST_MAIN(TestObject)                                                 \
    int main(int argc, char* argv[])                                               \
    {                                                                              \
        vesk::ui::GuardedApplication app(argc, argv);                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                   \
        vesk::test::failOnEscapedErrors();                                         \
        int result = 0;                                                            \
        {                                                                          \
            TestObject tc;                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                             \
            result = QTest::qExec(&tc, argc, argv);                                \
        }                                                                          \
        return result != 0 ? result : (vesk::test::escapedOutsideTests() ? 1 : 0); \
    }
