#pragma once

// Message boxes that stay up as real ones do: each is a modal window on the
// screen with an event loop of its own until it is answered, so that what
// arrives meanwhile (a queued close, a close box, an accessibility action, a
// timer) happens under it.

#include "platform/ui/Messages.h"

#include <functional>

namespace vesk::test {

// Takes the place of the scripted messages it is given, which still record
// each box and give its answer; puts them back when it goes.
class RunningMessages : public ui::MessageService {
public:
    explicit RunningMessages(ui::ScriptedMessages& scripted) : scripted_(scripted) { ui::setMessageService(this); }
    ~RunningMessages() override { ui::setMessageService(&scripted_); }
    RunningMessages(const RunningMessages&) = delete;
    RunningMessages& operator=(const RunningMessages&) = delete;

    ui::Answer show(const QString& text, ui::Buttons buttons, ui::Icon icon, const QString& title) override;

    // Runs inside the box's loop, once it is up.
    std::function<void()> whileUp;
    // The box is answered once this holds (checked as events come), or after
    // five seconds, counted in lateAnswers.
    std::function<bool()> answerWhen;
    int lateAnswers = 0;

private:
    ui::ScriptedMessages& scripted_;
};

}  // namespace vesk::test
