// Real calls through the log window's prefix lookup on the starter database,
// against the country file's own answer (Debian package hamradio-files).
#include "common/SharedState.h"
#include "data/SharedTables.h"
#include "log/Lookups.h"
#include "support/Fixture.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

using namespace vesk;

namespace {

const QString kCtyDat = QStringLiteral("/usr/share/hamradio-files/cty.dat");
const QString kMasterScp = QStringLiteral("/usr/share/hamradio-files/MASTER.SCP");

struct Answer {
    QString country;
    int cq = 0, itu = 0;
    QString continent;
    bool operator==(const Answer& o) const
    {
        return country == o.country && cq == o.cq && itu == o.itu && continent == o.continent;
    }
};

// cty.dat: prefixes and exact calls ("=CALL") with their (CQ) [ITU] {continent}
// overrides. The WAE-only entries ("*") are left out, as in table Country.
class CountryFile {
public:
    bool read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QString text = QString::fromLatin1(f.readAll());
        static const QRegularExpression word(
            QStringLiteral(R"(^(=?)([A-Z0-9/]+)(?:\((\d+)\)|\[(\d+)\]|\{([A-Z]+)\}|<[^>]*>|~[^~]*~)*$)"));
        static const QRegularExpression override(QStringLiteral(R"(\((\d+)\)|\[(\d+)\]|\{([A-Z]+)\})"));
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        for (const QString& record : text.split(u';')) {
            const QString r = record.trimmed();
            if (r.isEmpty()) continue;
            const qsizetype eol = r.indexOf(u'\n');
            const QStringList head = r.left(eol).split(u':');
            if (head.size() < 8) return false;
            QString code = head[7].trimmed();
            if (code.startsWith(u'*')) continue;
            const Answer entity{code.toUpper(), head[1].trimmed().toInt(), head[2].trimmed().toInt(),
                                head[3].trimmed()};
            for (const QString& w : r.mid(eol + 1).split(separators, Qt::SkipEmptyParts)) {
                const auto m = word.match(w);
                if (!m.hasMatch()) return false;
                Answer a = entity;
                for (auto it = override.globalMatch(w); it.hasNext();) {
                    const auto o = it.next();
                    if (o.hasCaptured(1)) a.cq = o.captured(1).toInt();
                    if (o.hasCaptured(2)) a.itu = o.captured(2).toInt();
                    if (o.hasCaptured(3)) a.continent = o.captured(3);
                }
                (m.captured(1).isEmpty() ? prefixes_ : exact_).insert(m.captured(2), a);
            }
        }
        return !prefixes_.isEmpty();
    }

    // Exact calls first; a portable suffix answers as the bare call; then the longest prefix.
    std::optional<Answer> answer(const QString& call) const
    {
        if (exact_.contains(call)) return exact_.value(call);
        for (const char* suffix : {"/P", "/M", "/QRP"})
            if (call.endsWith(QLatin1String(suffix))) return answer(call.chopped(qsizetype(strlen(suffix))));
        for (qsizetype n = call.size(); n > 0; --n)
            if (prefixes_.contains(call.left(n))) return prefixes_.value(call.left(n));
        return std::nullopt;
    }

private:
    QHash<QString, Answer> prefixes_, exact_;
};

// The calls of MASTER.SCP; those with "/" only in a portable form.
QStringList masterCalls(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList calls;
    while (!f.atEnd()) {
        const QString call = QString::fromLatin1(f.readLine()).trimmed().toUpper();
        if (call.isEmpty() || call.startsWith(u'#')) continue;
        if (call.contains(u'/')) {
            const bool portable =
                call.count(u'/') == 1 && (call.endsWith(QLatin1String("/P")) || call.endsWith(QLatin1String("/M")) ||
                                          call.endsWith(QLatin1String("/QRP")));
            if (!portable) continue;
        }
        calls << call;
    }
    return calls;
}

std::optional<Answer> lookedUp(const QString& call)
{
    const auto d = lookups::prefixData(call);
    if (!d) return std::nullopt;
    return Answer{d->country.left(5).trimmed(), d->zonaCQ.toInt(), d->zonaITU.toInt(), d->continente};
}

}  // namespace

class TestPrefixAccuracy : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProgramFolder> folder;

private slots:
    void cleanup()
    {
        resetSharedState();
        folder.reset();
    }

    void masterCallsResolveAsTheCountryFileSays()
    {
        if (!QFile::exists(kCtyDat) || !QFile::exists(kMasterScp)) QSKIP("hamradio-files not installed");
        CountryFile cty;
        QVERIFY(cty.read(kCtyDat));
        const QStringList calls = masterCalls(kMasterScp);
        QVERIFY(calls.size() > 50000);

        folder = std::make_unique<test::TempProgramFolder>();
        data::openSharedTables(folder->path());
        int country = 0, full = 0;
        QStringList missed;
        for (const QString& call : calls) {
            const auto want = cty.answer(call);
            const auto got = lookedUp(call);
            if ((want ? want->country : QString()) == (got ? got->country : QString())) ++country;
            if (want == got) ++full;
            else if (missed.size() < 10) missed << call;
        }
        const double n = calls.size();
        qInfo("%lld calls: right country %.2f%%, right country, zones and continent %.2f%%; missed e.g. %s",
              qlonglong(calls.size()), 100 * country / n, 100 * full / n, qPrintable(missed.join(u' ')));
        QVERIFY2(country / n >= 0.995, qPrintable(QString::number(100 * country / n)));
        // Exact calls with zones of their own are beyond the key (at most 97.4%).
        QVERIFY2(full / n >= 0.97, qPrintable(QString::number(100 * full / n)));
    }
};

QTEST_GUILESS_MAIN(TestPrefixAccuracy)
#include "tst_prefixaccuracy.moc"
