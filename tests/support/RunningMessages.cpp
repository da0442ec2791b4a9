#include "support/RunningMessages.h"

#include "platform/ui/ModalScope.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace vesk::test {

ui::Answer RunningMessages::show(const QString& text, ui::Buttons buttons, ui::Icon icon, const QString& title)
{
    const ui::Answer answer = scripted_.show(text, buttons, icon, title);
    // On the screen as a real box is: modal, so that Qt blocks the program's
    // other windows while it is up.
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, ui::modalOwner(nullptr));
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    const QDeadlineTimer limit(5000);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const bool ready = !answerWhen || answerWhen();
        if (!ready && !limit.hasExpired()) return;
        if (!ready) ++lateAnswers;
        loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        if (whileUp) whileUp();
        check.start();
    });
    loop.exec();
    return answer;
}

}  // namespace vesk::test
