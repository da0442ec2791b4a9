#include "contest/RecordedCall.h"

#include "platform/db/JetText.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Guard.h"

#include <cmath>

namespace vesk::contest {

const QString RecordedCall::kStartCaption = QStringLiteral("&Start call");
const QString RecordedCall::kStopCaption = QStringLiteral("Stop call");
const QString RecordedCall::kStoppedCaption = QStringLiteral("Start call");

RecordedCall::RecordedCall(const QString& file, int intervalMs, sound::Player* player, QObject* parent)
    : QObject(parent), file_(file), interval_(intervalMs), player_(player)
{
    timer_.setSingleShot(true);
    ui::connectGuarded(&timer_, &QTimer::timeout, this, [this] { elapse(); });
    if (player_) ui::connectGuarded(player_, &sound::Player::finished, this, [this](bool done) { ended(done); });
}

RecordedCall* RecordedCall::withOwnPlayer(const QString& file, int intervalMs, QObject* parent)
{
    auto* call = new RecordedCall(file, intervalMs, nullptr, parent);
    call->player_ = sound::newPlayer(call);
    ui::connectGuarded(call->player_, &sound::Player::finished, call, [call](bool done) { call->ended(done); });
    return call;
}

int RecordedCall::intervalMs(const QString& callInterval)
{
    const double ms = std::nearbyint(db::valOf(callInterval) * 1000.0);  // ties to even
    if (!(ms > 0)) return 0;
    return ms > 65535 ? 65535 : int(ms);
}

void RecordedCall::toggle()
{
    if (!isRunning()) {
        setCaption(kStopCaption);
        playback();
        return;
    }
    setCaption(kStoppedCaption);
    timer_.stop();
    if (player_) player_->stop();
}

void RecordedCall::elapse()
{
    if (isRunning()) playback();
}

void RecordedCall::setCaption(const QString& caption)
{
    if (caption_ == caption) return;
    caption_ = caption;
    emit captionChanged(caption_);
}

void RecordedCall::playback()
{
    timer_.stop();
    if (player_) player_->play(file_);
}

void RecordedCall::ended(bool completed)
{
    if (!completed || !isRunning()) return;
    // A zero interval means no repeat (a zero Qt timer would fire at once).
    if (interval_ > 0) timer_.start(interval_);
}

}  // namespace vesk::contest
