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
    bool play(const QString& path) override
    {
        stop();
        if (QMediaDevices::audioOutputs().isEmpty() || !QFileInfo(path).isFile()) {
            qCInfo(lcUi) << "sound not played:" << path;
            return false;
        }
        effect_ = new QSoundEffect(this);
        effect_->setSource(QUrl::fromLocalFile(path));
        QPointer<QSoundEffect> effect = effect_;
        connect(effect_, &QSoundEffect::playingChanged, this, [this, effect] {
            if (!effect || effect != effect_ || effect->isPlaying()) return;
            effect_->deleteLater();
            effect_ = nullptr;
            emit finished(true);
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
