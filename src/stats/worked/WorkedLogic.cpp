#include "stats/worked/WorkedLogic.h"

#include "common/Geography.h"
#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <array>
#include <cmath>

namespace vesk::worked {

namespace {

// The program's own pi, as the distance routine takes it.
constexpr double kProgramPi = 3.1415925635;

QString zoneText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? u' ' + QString::number(n) : QString();
}

// The arc cosine as atan(-v / sqrt(1 - v^2)) + pi/2, with v clamped to [-1, 1].
double arcCos(double v)
{
    if (v >= 1) return 0;
    if (v <= -1) return 2 * std::atan(1.0) * 2;
    return std::atan(-v / std::sqrt(1 - v * v)) + 2 * std::atan(1.0);
}

// A number with a blank before it when it is not negative.
QString signedNumber(qint64 n) { return n >= 0 ? u' ' + QString::number(n) : QString::number(n); }

// The statements of a square row whose key is shorter than a square: the
// QSOs whose locator begins with the key.
constexpr int kSquarePrefix = RowContinent + 1;

// Which statements count a row's key.
int statementSlot(Row row, const QString& key) { return row == RowSquare && key.size() < 4 ? kSquarePrefix : int(row); }

// The condition on the row's key, bound as ?1. A square is matched as
// written, its letters in either case: the characters of a LIKE pattern in
// it stand for themselves.
const char* keyCondition(int slot)
{
    switch (slot) {
    case kSquarePrefix:
        // The range lets the locator index serve it; the prefix decides.
        return "\"Locator\">=?1 AND \"Locator\"<?1||char(1114111) AND substr(\"Locator\", 1, length(?1))=?1 COLLATE "
               "NOCASE";
    case RowCall: return "\"Call\"=?1";
    case RowSquare: return "substr(\"Locator\", 1, 4)=?1 COLLATE NOCASE";
    case RowCountry: return "\"Country\"=?1";
    case RowPrefix: return "\"Prefisso\"=?1";
    case RowZonaCQ: return "\"Zona CQ\"=?1";
    case RowZonaITU: return "\"Zona ITU\"=?1";
    case RowContinent: return "\"Continente\"=?1";
    }
    return nullptr;
}

// A text as a LIKE pattern that matches it literally.
QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'[' || c == u'*' || c == u'?' || c == u'#') out += u'[' + QString(c) + u']';
        else out += c;
    }
    return out;
}

}  // namespace

QString cellText(Cell cell)
{
    switch (cell) {
    case Cell::Confirmed: return QStringLiteral("C");
    case Cell::Worked: return QStringLiteral("W");
    case Cell::None: break;
    }
    return QString();
}

CallEntities lookupCall(const QString& call)
{
    CallEntities e;
    QString country, prefix;
    FindPrefisso(call, country, prefix);
    if (IsBlank(prefix)) return e;
    // FindPrefisso leaves the table on the prefix's first row in index order.
    e.prefisso = GetFieldStr(*PrefissiTable, QStringLiteral("Prefisso"));
    e.zonaCQ = zoneText(PrefissiTable->value(QStringLiteral("Zona CQ")));
    e.zonaITU = zoneText(PrefissiTable->value(QStringLiteral("Zona ITU")));
    e.continente = GetFieldStr(*PrefissiTable, QStringLiteral("Continente"));
    e.country = GetFieldStr(*PrefissiTable, QStringLiteral("Country"));
    CountryTable->seek(QStringLiteral("="), {e.country});
    if (!CountryTable->noMatch()) {
        e.countryLabel = CodedEntry(GetFieldStr(*CountryTable, QStringLiteral("Country")),
                                    GetFieldStr(*CountryTable, QStringLiteral("Descrizione")), 5);
        e.countryLocator = GetFieldStr(*CountryTable, QStringLiteral("Locator"));
    }
    return e;
}

QString countKey(Row row, const CallEntities& e, const QString& call, const QString& locator)
{
    switch (row) {
    case RowCall: return call;
    case RowSquare: return locator.left(4);
    case RowCountry: return e.country.left(5).trimmed();
    case RowPrefix: return e.prefisso;
    case RowZonaCQ: return e.zonaCQ;
    case RowZonaITU: return e.zonaITU;
    case RowContinent: return e.continente;
    }
    return QString();
}

void WorkedCounter::begin()
{
    batched_ = true;
    try {
        const db::Database::DataStamp stamp = MainDatabase->dataStamp();
        if (stamp_ == stamp) return;
        last_ = nullptr;
        keys_.clear();
        stamp_ = stamp;
    } catch (const db::DbError&) {
        last_ = nullptr;
        keys_.clear();
        stamp_.reset();
    }
}

void WorkedCounter::end()
{
    batched_ = false;
    for (auto& s : held_) s.reset();
    for (auto& s : scans_) s.reset();
}

namespace {

// A text column of the log equal to a bound text, as the column compares
// (COLLATE NOCASE): only the letters A-Z fold; a NULL column equals nothing.
bool sameNoCase(const QString& a, const QString& b)
{
    if (a.isNull() || a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z') x -= 32;
        if (y >= u'a' && y <= u'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// The key as the row's statements bind it: zones as numbers; none when a
// zone is not a number.
std::optional<QVariant> keyValue(Row row, const QString& key)
{
    if (row != RowZonaCQ && row != RowZonaITU) return QVariant(key);
    bool ok = false;
    const int zone = key.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return QVariant(zone);
}

}  // namespace

Cell WorkedCounter::cell(Row row, const QString& key, const QString& band, const std::optional<QString>& mode)
{
    if (key.isEmpty()) return Cell::None;
    if (!batched_ || !stamp_) return counted(row, key, band, mode);
    KeyQsos& k = known(row, key);
    if (k.few) return fromQsos(k.qsos, band, mode);
    // Keyed by the band alone when any mode counts: no text to build per cell.
    QHash<QString, Cell>& cells = mode ? k.byMode : k.anyMode;
    const QString id = mode ? band + u'\x1f' + *mode : band;
    if (const auto it = cells.constFind(id); it != cells.constEnd()) return *it;
    const Cell c = counted(row, key, band, mode);
    cells.insert(id, c);
    return c;
}

Cell WorkedCounter::counted(Row row, const QString& key, const QString& band, const std::optional<QString>& mode)
{
    if (exists(row, key, band, mode, -1)) return Cell::Confirmed;
    if (exists(row, key, band, mode, 0)) return Cell::Worked;
    return Cell::None;
}

// The key's QSOs when it has few: one statement then answers every cell of
// the row. A key with more (a country, a continent) is counted cell by cell.
WorkedCounter::KeyQsos& WorkedCounter::known(Row row, const QString& key)
{
    // The cells of a row ask for one key in turn.
    if (last_ && lastRow_ == row && lastKey_ == key) return *last_;
    last_ = nullptr;
    const QString id = QString::number(int(row)) + u'\x1f' + key;
    lastRow_ = row;
    lastKey_ = key;
    if (const auto it = keys_.find(id); it != keys_.end()) return *(last_ = &*it);
    constexpr qsizetype kMostKeys = 20000;
    if (keys_.size() >= kMostKeys) keys_.clear();

    KeyQsos k;
    if (many_.contains(id)) {
        // Counted cell by cell before: a log seldom loses QSOs, and these
        // cells are right however many the key has now.
    } else if (const std::optional<QVariant> value = keyValue(row, key)) {
        const int slot = statementSlot(row, key);
        std::unique_ptr<db::Statement>& held = scans_[slot];
        if (!held) {
            const QString sql = QStringLiteral("SELECT \"Banda\",\"Modo\",\"QslRicevuta\" FROM \"Log\" WHERE ") +
                                QLatin1String(keyCondition(slot)) + QStringLiteral(" LIMIT %1").arg(kFewQsos + 1);
            held = std::make_unique<db::Statement>(MainDatabase->prepare(sql));
        }
        db::Statement& st = *held;
        st.bind(1, *value);
        ++statements_;
        k.few = true;
        while (st.step()) {
            if (k.qsos.size() == size_t(kFewQsos)) {
                k.few = false;
                k.qsos.clear();
                if (many_.size() >= kMostKeys) many_.clear();
                many_.insert(id);
                break;
            }
            Qso q;
            if (!st.isNull(0)) q.banda = st.text(0);
            if (!st.isNull(1)) q.modo = st.text(1);
            switch (st.type(2)) {
            case db::ValueType::Integer: q.qsl = st.integer(2); break;
            case db::ValueType::Real: q.qsl = st.real(2) == -1 ? -1 : st.real(2) == 0 ? 0 : 1; break;
            default: q.qsl = 1; break;  // neither Yes nor No
            }
            k.qsos.push_back(q);
        }
        st.reset();
    } else {
        k.few = true;  // a zone that is not a number: no QSO has it
    }
    return *(last_ = &*keys_.insert(id, std::move(k)));
}

// What the cell's statements give, on the key's QSOs.
Cell WorkedCounter::fromQsos(const std::vector<Qso>& qsos, const QString& band, const std::optional<QString>& mode)
{
    bool worked = false;
    for (const Qso& q : qsos) {
        if (!sameNoCase(q.banda, band)) continue;
        if (mode && !sameNoCase(q.modo, *mode)) continue;
        if (q.qsl == -1) return Cell::Confirmed;
        if (!mode || q.qsl == 0) worked = true;
    }
    return worked ? Cell::Worked : Cell::None;
}

// One indexed statement that stops at the first matching QSO: confirmed ones
// (qsl -1), or any (qsl 0).
bool WorkedCounter::exists(Row row, const QString& key, const QString& band, const std::optional<QString>& mode,
                           int qsl)
{
    const std::optional<QVariant> value = keyValue(row, key);
    if (!value) return false;
    // The statement texts, built once per row and kind.
    static const auto texts = [] {
        std::array<std::array<QString, 4>, kSquarePrefix + 1> t;
        for (int r = RowCall; r <= kSquarePrefix; ++r)
            for (int kind = 0; kind < 4; ++kind) {
                const bool confirmed = kind & 1, oneMode = kind & 2;
                QString sql = QStringLiteral("SELECT EXISTS(SELECT 1 FROM \"Log\" WHERE ") +
                              QLatin1String(keyCondition(r)) + QStringLiteral(" AND \"Banda\"=?2");
                if (confirmed) sql += QStringLiteral(" AND \"QslRicevuta\"=-1");
                if (oneMode) {
                    // Both Yes/No values, so that the index's mode column is reached by seeks.
                    if (!confirmed) sql += QStringLiteral(" AND \"QslRicevuta\" IN (-1,0)");
                    sql += QStringLiteral(" AND \"Modo\"=?3");
                }
                t[r][kind] = sql + u')';
            }
        return t;
    }();
    const int kind = (qsl ? 1 : 0) | (mode ? 2 : 0);
    const int slot = statementSlot(row, key);
    std::unique_ptr<db::Statement>& held = held_[slot * 4 + kind];
    if (!held) held = std::make_unique<db::Statement>(MainDatabase->prepare(texts[slot][kind]));
    db::Statement& st = *held;
    st.bind(1, *value).bind(2, band);
    if (mode) st.bind(3, *mode);
    ++statements_;
    const bool found = st.step() && st.integer(0) != 0;
    st.reset();
    if (!batched_) held.reset();
    return found;
}

QString modeClause(const QString& modo)
{
    if (modo == QLatin1String("Misto")) return QString();
    return QStringLiteral(" and Modo='") + SqlQuote(modo) + u'\'';
}

QString showQsosSql(Row row, const QString& key, const QString& band, const QString& tail)
{
    QString head, between = QStringLiteral("' and Banda='");
    bool quoted = true;
    switch (row) {
    case RowCall: head = QStringLiteral("Select * from Log where Call='"); break;
    case RowSquare:
        head = QStringLiteral("Select * from Log where Locator like '");
        between = QStringLiteral("*' and Banda='");
        return head + SqlQuote(likeLiteral(key)) + between + SqlQuote(band) + u'\'' + tail;
    case RowCountry: head = QStringLiteral("Select * from Log where Country='"); break;
    case RowPrefix: head = QStringLiteral("Select * from Log where Prefisso='"); break;
    case RowZonaCQ:
        head = QStringLiteral("Select * from Log where [ZOna CQ]=");
        between = QStringLiteral(" and Banda='");
        quoted = false;
        break;
    case RowZonaITU:
        head = QStringLiteral("Select * from Log where [ZOna ITU]=");
        between = QStringLiteral(" and Banda='");
        quoted = false;
        break;
    case RowContinent: head = QStringLiteral("Select * from Log where Continente='"); break;
    }
    return head + (quoted ? SqlQuote(key) : key) + between + SqlQuote(band) + u'\'' + tail;
}

QString coordinateLine(const QString& station, const QString& target)
{
    if (target.size() != 6 || !CheckLocator(target) || !CheckLocator(station)) return QString();
    double lon1, lat1, lon2, lat2;
    LocatorToCoord(station, lon1, lat1);
    LocatorToCoord(target, lon2, lat2);

    const double x = std::sin(lat1) * std::sin(lat2) + std::cos(lat2) * std::cos(lat1) * std::cos(lon1 - lon2);
    const double d = arcCos(x);
    const double divisor = std::sin(d) * std::cos(lat1);
    qint64 sp = 0;
    // The same point or its antipode (to rounding: the nearest other
    // locators are far from it) has no direction: bearing 0.
    if (1 - std::fabs(x) > 1e-12 && divisor != 0) {
        const double y = (std::sin(lat2) - std::cos(d) * std::sin(lat1)) / divisor;
        sp = qint64(std::floor(arcCos(y) * 180 / kProgramPi));
        if (lon2 < lon1) sp = 360 - sp;
    }
    qint64 lp = sp + 180;
    if (lp > 360) lp -= 360;
    const qint64 lat = qint64(std::floor(lat2 * 180 / kProgramPi));
    const qint64 lon = qint64(std::floor(lon2 * 180 / kProgramPi));
    const bool samePoint = lon1 == lon2 && lat1 == lat2;
    const qint64 km = samePoint ? 0 : CalcQrb(station, target);
    return QStringLiteral("SP") + signedNumber(sp) + QStringLiteral("°/LP") + signedNumber(lp) +
           QStringLiteral("°  -  LAT") + signedNumber(lat) + QStringLiteral("°/LONG") + signedNumber(lon) +
           QStringLiteral("°  -  Km.") + signedNumber(km);
}

bool modeInUse(const QString& modiUsati, const QString& mode)
{
    return !mode.isEmpty() && modiUsati.split(u',').contains(mode);
}

QString joinModes(const QStringList& modes)
{
    QString out;
    for (const QString& m : modes) out += m + u',';
    return out;
}

}  // namespace vesk::worked
