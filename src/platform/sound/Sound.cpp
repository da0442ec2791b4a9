#include "platform/sound/Sound.h"

#include "platform/diag/Diagnostics.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace vesk::sound {

namespace {

// Qt Multimedia player; a quiet no-op without an output device.
class QtPlayer : public Player {
public:
    using Player::Player;
    bool play(const QString& path) override
    {
        stop();
        if (QMediaDevices::audioOutputs().isEmpty()) {
            // Said once a run: a spot can ask for dozens of files.
            static bool told = false;
            if (!told) qCInfo(lcUi) << "sound not played: no audio output device";
            told = true;
            return false;
        }
        if (!QFileInfo(path).isFile()) {
            qCInfo(lcUi) << "sound not played:" << path;
            return false;
        }
        effect_ = new QSoundEffect(this);
        effect_->setSource(QUrl::fromLocalFile(path));
        QPointer<QSoundEffect> effect = effect_;
        connect(effect_, &QSoundEffect::playingChanged, this, [this, effect] {
            if (!effect || effect != effect_ || effect->isPlaying()) return;
            end(true);
        });
        // A file the decoder refuses never plays: that is no complete playback.
        connect(effect_, &QSoundEffect::statusChanged, this, [this, effect] {
            if (!effect || effect != effect_ || effect->status() != QSoundEffect::Error) return;
            qCInfo(lcUi) << "sound not playable:" << effect->source();
            end(false);
        });
        effect_->play();
        return true;
    }
    void stop() override
    {
        if (!effect_) return;
        QSoundEffect* e = effect_;
        effect_ = nullptr;
        e->stop();
        e->deleteLater();
        emit finished(false);
    }
    bool isPlaying() const override { return effect_ != nullptr; }
    void beep() override { QApplication::beep(); }

private:
    void end(bool completed)
    {
        effect_->deleteLater();
        effect_ = nullptr;
        emit finished(completed);
    }

    QSoundEffect* effect_ = nullptr;
};

Player* installed = nullptr;

}  // namespace

Player& player()
{
    if (installed) return *installed;
    static QtPlayer* fallback = new QtPlayer;
    return *fallback;
}

void setPlayer(Player* p) { installed = p; }

namespace {
PlayerFactory& factory()
{
    static PlayerFactory f;
    return f;
}
}  // namespace

Player* newPlayer(QObject* parent)
{
    if (factory()) return factory()(parent);
    return new QtPlayer(parent);
}

void setPlayerFactory(PlayerFactory f) { factory() = std::move(f); }

bool FakePlayer::play(const QString& path)
{
    if (playing_) stop();
    if (deviceMissing) return false;
    played << path;
    playing_ = true;
    return true;
}

void FakePlayer::stop()
{
    if (!playing_) return;
    playing_ = false;
    ++stops;
    emit finished(false);
}

void FakePlayer::complete()
{
    if (!playing_) return;
    playing_ = false;
    emit finished(true);
}

}  // namespace vesk::sound
