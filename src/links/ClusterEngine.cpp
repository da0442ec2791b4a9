#include "links/ClusterEngine.h"

#include "links/CommandMenu.h"
#include "platform/link/Ansi.h"
#include "platform/sound/Sound.h"
#include "platform/ui/Guard.h"

#include <QScopeGuard>
#include <utility>

namespace vesk::cluster {

namespace {

const QColor kMarker(255, 0, 0);
constexpr int kPlaybackTimeoutMs = 20000;  // a wave whose end never comes

bool showable(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\t' || (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0));
}

}  // namespace

ClusterEngine::ClusterEngine(Kind kind, ClusterPane* pane, ClusterHost* host, QObject* parent)
    : QObject(parent), kind_(kind), pane_(pane), host_(host)
{
    partialTimer_.setSingleShot(true);
    partialTimer_.setInterval(kPartialMs);
    connect(&partialTimer_, &QTimer::timeout, this, &ClusterEngine::showPartialLine);
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(kPlaybackTimeoutMs);
    ui::connectGuarded(&watchdog_, &QTimer::timeout, this, [this] {
        if (!waiting_) return;
        sound::Player& p = sound::player();
        disconnect(&p, nullptr, this, nullptr);
        p.stop();
        playbackEnded();
    });
}

ClusterEngine::~ClusterEngine()
{
    if (waiting_) {
        sound::Player& p = sound::player();
        disconnect(&p, nullptr, this, nullptr);
        waiting_ = false;
        p.stop();
    }
}

void ClusterEngine::receive(const QByteArray& bytes)
{
    pending_.append(bytes);
    pump();
    if (kind_ == Kind::Telnet && !line_.isEmpty()) partialTimer_.start();
}

void ClusterEngine::showPartialLine()
{
    if (kind_ != Kind::Telnet || line_.isEmpty() || busy() || pendingBytes() > 0) return;
    removePartialLine();
    const int before = pane_->length();
    pane_->append(line_);
    partialShown_ = pane_->length() - before;
}

// The shown part of a line always lies at the end: only completed lines are
// added after it, and it goes before they are.
void ClusterEngine::removePartialLine()
{
    if (partialShown_ == 0) return;
    pane_->removeRange(pane_->length() - partialShown_, partialShown_);
    partialShown_ = 0;
}

void ClusterEngine::pump()
{
    if (pumping_) return;
    pumping_ = true;
    // The pane is laid out once for the bytes of a pump, not once per change.
    batch_.emplace(pane_);
    // An error in a line's handling leaves the bytes after it to the next pump.
    const auto done = qScopeGuard([this] {
        batch_.reset();
        pumping_ = false;
        tellBusy();
    });
    for (;;) {
        while (steps_.empty() && pendingPos_ < pending_.size()) {
            // Telnet: the rest of a line past its cut shows nowhere and changes
            // nothing; it is passed over up to its line feed.
            if (kind_ == Kind::Telnet && line_.size() >= kMaxLine) {
                const qsizetype lf = pending_.indexOf('\n', pendingPos_);
                pendingPos_ = lf < 0 ? pending_.size() : lf;
                if (lf < 0) break;
            }
            const char b = pending_.at(pendingPos_++);
            if (kind_ == Kind::Serial) handleSerial(b);
            else handleTelnet(b);
            if (!steps_.empty()) runSteps();
        }
        flushEcho();
        // The check waits for no sound; bytes that come during it are handled after it.
        if (!steps_.empty() || latestCheck_.isEmpty()) break;
        checkLatest();
    }
    if (pendingPos_ >= pending_.size()) {
        pending_.clear();
        pendingPos_ = 0;
    }
}

void ClusterEngine::tellBusy()
{
    if (busy() == toldBusy_) return;
    toldBusy_ = busy();
    emit busyChanged(toldBusy_);
}

void ClusterEngine::appendToLine(QChar c)
{
    if (line_.size() < kMaxLine) line_ += c;
}

void ClusterEngine::handleSerial(char b)
{
    switch (b) {
    case '!':
        // TNC escape: "!" and the next character go; after "!0" or "!1" the
        // two characters that are already waiting go too.
        if (pendingPos_ < pending_.size()) {
            const char x = pending_.at(pendingPos_++);
            if (x == '0' || x == '1')
                for (int n = 0; n < 2 && pendingPos_ < pending_.size(); ++n) ++pendingPos_;
        }
        return;
    case '\a': host_->beep(); return;
    case '\r': return;
    case '\n':
        completeSerial();
        line_.clear();
        lineStart_ = -1;
        return;
    default: break;
    }
    const QChar c = link::fromAnsi(b);
    if (!showable(c) || line_.size() >= kMaxLine) return;
    line_ += c;
    if (monTutto_) {
        // Shown one by one, as the limit is kept before each; added to the
        // pane a run at a time, which lays the line out once.
        if (pane_->length() + echo_.size() > pane_->limit()) {
            flushEcho();
            limit();
        }
        if (lineStart_ < 0) lineStart_ = pane_->length() + int(echo_.size());
        echo_ += c;
    }
}

void ClusterEngine::flushEcho()
{
    if (echo_.isEmpty()) return;
    pane_->append(echo_);
    echo_.clear();
}

void ClusterEngine::handleTelnet(char b)
{
    if (b == '\a' || b == '\r') return;
    if (b == '\n') {
        completeTelnet();
        line_.clear();
        return;
    }
    const QChar c = link::fromAnsi(b);
    if (!showable(c)) return;
    appendToLine(c);
    limit();
}

void ClusterEngine::limit()
{
    if (pane_->length() <= pane_->limit()) return;
    pane_->applyLimit();
    if (lineStart_ > 0) lineStart_ = qMax(1, lineStart_ - ClusterPane::kTrim);
}

void ClusterEngine::completeSerial()
{
    flushEcho();
    limit();
    const QString& L = line_;
    const bool show = monTutto_ || (monDx_ && L.contains(QLatin1String("DX de"))) ||
                      (monAnnounce_ && L.contains(QLatin1String("To ALL")));
    if (!show) return;
    const QString U = L.toUpper();
    if (!monTutto_ && pane_->contains(U)) return;

    int start;
    if (monTutto_) {
        start = lineStart_ >= 0 ? qMin(lineStart_, pane_->length()) : pane_->length();
        pane_->append(QStringLiteral("\n"));
    } else {
        start = pane_->length();
        pane_->append(U + u'\n');
    }
    const int marker = pane_->indexOfNoCase(QStringLiteral("DX DE"), start);
    if (marker >= 0) pane_->colour(marker, 2, kMarker);

    if (!U.startsWith(QLatin1String("DX DE")) || !U.contains(u':')) return;
    const Spot spot = parseSpot(U);
    const std::optional<BandRow> row = host_->lookupBand(spot.freq);
    bool keep = row ? bandPasses(row->banda) : allBands_;
    if (!keep) pane_->removeRange(start, pane_->length() - start);
    if (row && keep && row->announce) announce(*row, spot);
    if (autoCheck && !spot.dx.isEmpty()) check(spot.dx);
}

void ClusterEngine::completeTelnet()
{
    partialTimer_.stop();
    removePartialLine();
    limit();
    const QString display = line_ + u'\n';
    const QString U = line_.toUpper();
    if (!U.startsWith(QLatin1String("DX DE"))) {
        pane_->append(display);
        return;
    }
    if (!U.contains(u':')) return;
    const Spot spot = parseSpot(U);
    const std::optional<BandRow> row = host_->lookupBand(spot.freq);
    if (!row) {
        if (allBands_) pane_->append(display);
        return;
    }
    if (!bandPasses(row->banda)) return;
    if (autoCheck && !spot.dx.isEmpty()) check(spot.dx);
    pane_->append(display);
    if (row->announce) announce(*row, spot);
}

bool ClusterEngine::bandPasses(const QString& banda) const
{
    if (allBands_) return true;
    for (int i = 0; i < bands_.size(); ++i)
        if (bandChecks_.at(i) && bands_.at(i) == banda) return true;
    return false;
}

void ClusterEngine::announce(const BandRow& row, const Spot& spot)
{
    QStringList files;
    if (!row.file.isEmpty()) files << row.file;
    if (autoSpelling) files << spellingFiles(spot.spotter) << QStringLiteral("pause.wav") << spellingFiles(spot.dx);
    if (files.isEmpty()) return;
    // A check still waiting runs before the sounds, as it would have without them.
    if (!latestCheck_.isEmpty()) steps_.push_back({Step::Check, std::exchange(latestCheck_, QString())});
    for (const QString& f : files) steps_.push_back({Step::Play, f});
}

// A call whose sounds are queued is checked after them. Otherwise it is
// checked now when its line ends what was received, else once the bytes
// received with it are handled, unless a later spot's call takes its place.
void ClusterEngine::check(const QString& call)
{
    if (!steps_.empty()) {
        steps_.push_back({Step::Check, call});
        return;
    }
    latestCheck_ = call;
    if (pendingPos_ >= pending_.size()) checkLatest();
}

void ClusterEngine::checkLatest()
{
    if (latestCheck_.isEmpty()) return;
    checkNow(std::exchange(latestCheck_, QString()));
}

// The pane is laid out before the check: a check may show a message, and the
// pane be painted meanwhile.
void ClusterEngine::checkNow(const QString& call)
{
    const bool batched = batch_.has_value();
    batch_.reset();
    // Busy meanwhile: what arrives while a message is up waits in the link.
    checking_ = true;
    tellBusy();
    const auto done = qScopeGuard([this] {
        checking_ = false;
        tellBusy();
    });
    host_->checkCall(call);
    if (batched) batch_.emplace(pane_);
}

void ClusterEngine::runSteps()
{
    while (!steps_.empty() && !waiting_) {
        const Step step = steps_.front();
        if (step.type == Step::Play) {
            const QString path = findInFolder(soundFolder_, step.text);
            sound::Player& p = sound::player();
            if (!path.isEmpty() && p.play(path)) {
                waiting_ = true;
                connect(
                    &p, &sound::Player::finished, this, [this] { ui::guarded([this] { playbackEnded(); }); },
                    Qt::SingleShotConnection);
                watchdog_.start();
                return;
            }
            steps_.pop_front();
        } else {
            // Off the list first: a check that fails is not run again.
            steps_.pop_front();
            checkNow(step.text);
        }
    }
}

void ClusterEngine::playbackEnded()
{
    if (!waiting_) return;
    waiting_ = false;
    watchdog_.stop();
    if (!steps_.empty()) steps_.pop_front();
    runSteps();
    if (steps_.empty()) pump();
    tellBusy();
}

// ---- menus ----

void ClusterEngine::setBands(const QStringList& bands)
{
    bands_ = bands;
    bandChecks_ = QList<bool>(bands.size(), false);
    emit marksChanged();
}

bool ClusterEngine::bandChecked(int index) const
{
    if (index == 0) return allBands_;
    return index > 0 && index <= bandChecks_.size() && bandChecks_.at(index - 1);
}

void ClusterEngine::clickBand(int index)
{
    if (index == 0) {
        allBands_ = !allBands_;
        if (allBands_) bandChecks_.fill(false);
    } else if (index > 0 && index <= bandChecks_.size()) {
        bandChecks_[index - 1] = !bandChecks_.at(index - 1);
        allBands_ = false;
    }
    emit marksChanged();
}

bool ClusterEngine::monitor(Monitor m) const
{
    switch (m) {
    case Monitor::DX: return monDx_;
    case Monitor::Announce: return monAnnounce_;
    case Monitor::Tutto: return monTutto_;
    }
    return false;
}

void ClusterEngine::clickMonitor(Monitor m)
{
    switch (m) {
    case Monitor::DX:
        monDx_ = !monDx_;
        if (monDx_) monTutto_ = false;
        break;
    case Monitor::Announce:
        monAnnounce_ = !monAnnounce_;
        if (monAnnounce_) monTutto_ = false;
        break;
    case Monitor::Tutto:
        monTutto_ = !monTutto_;
        if (monTutto_) monDx_ = monAnnounce_ = false;
        break;
    }
    emit marksChanged();
}

void ClusterEngine::monitorAll()
{
    monTutto_ = true;
    monDx_ = monAnnounce_ = false;
    emit marksChanged();
}

}  // namespace vesk::cluster
