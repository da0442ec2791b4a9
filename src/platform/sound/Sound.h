#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::sound {

// Plays one wave file at a time. finished(true) when a playback ran to its
// end, finished(false) when stop() or a new play() cut it short. Without an
// audio device, play() returns false and nothing happens.
class Player : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool play(const QString& path) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // A short alert tone.
    virtual void beep() = 0;

signals:
    void finished(bool completed);
};

// The player of the program; tests install a FakePlayer.
Player& player();
// Installs p (not owned) as the player; nullptr restores the default one.
void setPlayer(Player* p);

// A player of its own, for a window whose sound may overlap the others'.
// Owned by parent. Tests install a factory (nullptr restores the Qt one).
Player* newPlayer(QObject* parent);
using PlayerFactory = std::function<Player*(QObject* parent)>;
void setPlayerFactory(PlayerFactory factory);

// Records what was played; a test ends a playback with complete().
class FakePlayer : public Player {
    Q_OBJECT
public:
    using Player::Player;
    bool play(const QString& path) override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    void beep() override { ++beeps; }
    // Ends the current playback as if it had run to its end.
    void complete();

    QStringList played;
    int stops = 0;
    int beeps = 0;
    bool deviceMissing = false;  // play() fails, as with no audio device

private:
    bool playing_ = false;
};

}  // namespace vesk::sound
