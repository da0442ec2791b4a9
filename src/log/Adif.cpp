#include "log/Adif.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/db/JetText.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vesk {

namespace {

const QString kQuestion = QStringLiteral("Alcuni Qso sono gia' presenti nel file per Kavo, vuoi lasciarli ?");
const QString kTitleCurrent = QStringLiteral("Esporta questo Qso");
const QString kTitleAll = QStringLiteral("Esporta tutti i Qso");

// Records are written in chunks of whole records.
constexpr std::size_t kChunk = 256 * 1024;

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// ---- the record line ----------------------------------------------------------

template <std::size_t N>
void put(std::string& out, const char (&literal)[N])
{
    out.append(literal, N - 1);
}

void putNumber(std::string& out, long long n)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, std::size_t(r.ptr - buf));
}

void putDigits(std::string& out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, std::size_t(width));
}

// "<name:" is open; writes "length>value " with the value as Latin-1 bytes:
// a character outside Latin-1 (each UTF-16 unit of it) becomes "?".
void putText(std::string& out, const QString& s)
{
    putNumber(out, s.size());
    out.push_back('>');
    for (const QChar c : s) out.push_back(c.unicode() < 256 ? char(c.unicode()) : '?');
    out.push_back(' ');
}

void putItem(std::string& out, std::string_view open, const QVariant& v)
{
    out.append(open);
    if (isNull(v)) put(out, "0> ");
    else putText(out, v.toString());
}

// The same from SQLite's UTF-8 text (nullptr for Null).
void putItem(std::string& out, std::string_view open, const unsigned char* utf8, int bytes)
{
    out.append(open);
    if (!utf8) {
        put(out, "0> ");
        return;
    }
    for (int i = 0; i < bytes; ++i)
        if (utf8[i] >= 0x80) return putText(out, QString::fromUtf8(reinterpret_cast<const char*>(utf8), bytes));
    putNumber(out, bytes);
    out.push_back('>');
    out.append(reinterpret_cast<const char*>(utf8), std::size_t(bytes));
    out.push_back(' ');
}

void putFlag(std::string& out, std::string_view tag, bool yes)
{
    out.append(tag);
    if (yes) put(out, "Y ");
    else put(out, "N ");
}

bool validDate(int y, int m, int d) { return y >= 0 && y <= 9999 && QDate::isValid(y, m, d); }

void putWhen(std::string& out, int y, int mo, int d, int h, int mi)
{
    put(out, "<qso_date:8:d>");
    putDigits(out, y, 4);
    putDigits(out, mo, 2);
    putDigits(out, d, 2);
    put(out, " <time_on:4>");
    putDigits(out, h, 2);
    putDigits(out, mi, 2);
    out.push_back(' ');
}

constexpr int kFrequencyBuffer = 400;  // any double with three decimals

// Three decimals, a point, no integer digit below 1; the length written.
int formatFrequency(char* buf, double v)
{
    // A value exactly halfway between two thousandths rounds away from zero.
    const double sixteenths = v * 16;
    if (std::isfinite(v) && sixteenths == std::floor(sixteenths) && std::fmod(sixteenths, 2) != 0)
        v = std::nextafter(v,
                           v > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
    const auto r = std::to_chars(buf, buf + kFrequencyBuffer, v, std::chars_format::fixed, 3);
    int n = int(r.ptr - buf);
    const int zero = buf[0] == '-' ? 1 : 0;
    if (n > zero + 1 && buf[zero] == '0' && buf[zero + 1] == '.') {
        std::memmove(buf + zero, buf + zero + 1, std::size_t(n - zero - 1));
        --n;
    }
    return n;
}

void putFrequency(std::string& out, bool null, double mhz)
{
    char buf[kFrequencyBuffer];
    const int n = null ? 0 : formatFrequency(buf, mhz);
    put(out, "<freq:");
    putNumber(out, n);
    out.push_back('>');
    out.append(buf, std::size_t(n));
    out.push_back(' ');
}

// Field positions of the exported fields.
struct Columns {
    int call, dataQso, banda, modo, qrkDato, qrkRicevuto, qslInviata, qslRicevuta, qra, frequenza, manager;

    template <typename IndexOf>
    static Columns of(IndexOf indexOf)  // indexOf throws DbError 3265 for a missing field
    {
        return Columns{indexOf("Call"),    indexOf("DataQso"),     indexOf("Banda"),      indexOf("Modo"),
                       indexOf("QrkDato"), indexOf("QrkRicevuto"), indexOf("QslInviata"), indexOf("QslRicevuta"),
                       indexOf("Qra"),     indexOf("Frequenza"),   indexOf("Manager")};
    }
};

db::DbError fieldNotFound() { return db::DbError(db::err::FieldNotFound); }

// The record of the current row of a record set; false, and nothing
// written, when its date is missing.
bool putRecord(std::string& out, const db::Recordset& rs, const Columns& c)
{
    const QVariant when = rs.value(c.dataQso);
    if (when.typeId() != QMetaType::QDateTime) return false;
    const QDateTime dt = when.toDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!validDate(d.year(), d.month(), d.day())) return false;

    putItem(out, "<call:", rs.value(c.call));
    putWhen(out, d.year(), d.month(), d.day(), t.hour(), t.minute());
    putItem(out, "<band:", rs.value(c.banda));
    putItem(out, "<mode:", rs.value(c.modo));
    putItem(out, "<rst_sent:", rs.value(c.qrkDato));
    putItem(out, "<rst_rcvd:", rs.value(c.qrkRicevuto));
    const QVariant sent = rs.value(c.qslInviata), received = rs.value(c.qslRicevuta);
    putFlag(out, "<qsl_sent:1>", !isNull(sent) && sent.toBool());
    putFlag(out, "<qsl_rcvd:1>", !isNull(received) && received.toBool());
    putItem(out, "<comment:", rs.value(c.qra));
    const QVariant mhz = rs.value(c.frequenza);
    putFrequency(out, isNull(mhz), mhz.toDouble());
    putItem(out, "<qsl_via:", rs.value(c.manager));
    put(out, "<eor>\r\n");
    return true;
}

// ---- rows straight from the statement ----------------------------------------------

int digits(const unsigned char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// A stored date: "yyyy-MM-dd HH:mm:ss" read in place, other forms as the
// database layer reads them.
bool rawWhen(const db::Statement& row, int i, int when[5])
{
    const QByteArrayView v = row.utf8(i);
    if (v.isNull()) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(v.data());
    const int n = int(v.size());
    if ((n == 10 || n == 16 || n == 19) && t[4] == '-' && t[7] == '-' && (n == 10 || (t[10] == ' ' && t[13] == ':'))) {
        when[0] = digits(t, 4);
        when[1] = digits(t + 5, 2);
        when[2] = digits(t + 8, 2);
        when[3] = n == 10 ? 0 : digits(t + 11, 2);
        when[4] = n == 10 ? 0 : digits(t + 14, 2);
        if (when[3] >= 0 && when[3] < 24 && when[4] >= 0 && when[4] < 60 && validDate(when[0], when[1], when[2]))
            return true;
    }
    const auto dt = db::parseDateText(QString::fromUtf8(reinterpret_cast<const char*>(t), n));
    if (!dt) return false;
    const QDate d = dt->date();
    const QTime tm = dt->time();
    when[0] = d.year();
    when[1] = d.month();
    when[2] = d.day();
    when[3] = tm.hour();
    when[4] = tm.minute();
    return validDate(when[0], when[1], when[2]);
}

void rawItem(std::string& out, std::string_view open, const db::Statement& row, int i)
{
    const QByteArrayView text = row.utf8(i);
    putItem(out, open, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

bool rawFlag(const db::Statement& row, int i)
{
    switch (row.type(i)) {
    case db::ValueType::Null: return false;
    case db::ValueType::Integer:
    case db::ValueType::Real: return row.real(i) != 0;
    default: return QVariant(row.text(i)).toBool();
    }
}

bool putRawRecord(std::string& out, const db::Statement& row, const Columns& c)
{
    int when[5];
    if (!rawWhen(row, c.dataQso, when)) return false;
    rawItem(out, "<call:", row, c.call);
    putWhen(out, when[0], when[1], when[2], when[3], when[4]);
    rawItem(out, "<band:", row, c.banda);
    rawItem(out, "<mode:", row, c.modo);
    rawItem(out, "<rst_sent:", row, c.qrkDato);
    rawItem(out, "<rst_rcvd:", row, c.qrkRicevuto);
    putFlag(out, "<qsl_sent:1>", rawFlag(row, c.qslInviata));
    putFlag(out, "<qsl_rcvd:1>", rawFlag(row, c.qslRicevuta));
    rawItem(out, "<comment:", row, c.qra);
    putFrequency(out, row.isNull(c.frequenza), row.real(c.frequenza));
    rawItem(out, "<qsl_via:", row, c.manager);
    put(out, "<eor>\r\n");
    return true;
}

// The statement of a record set: its SQL, or all rows of its table.
QString statementOf(const db::Recordset& rs)
{
    if (rs.type() == db::RecordsetType::Table) return QStringLiteral("SELECT * FROM [%1]").arg(rs.source());
    return rs.source();
}

// ---- the file ---------------------------------------------------------------------

// The export file after the keep-or-replace question: the kept records and
// the new ones go to a temporary file that takes the file's place only when
// complete, so an export that fails or is cut short leaves the file as it
// was. Every failure tells the operator once, under the command's title.
class ExportFile {
public:
    explicit ExportFile(const QString& title) : title_(title), file_(adif::filePath()) {}

    bool open()
    {
        QFile old(file_.path());
        const bool exists = old.open(QIODevice::ReadOnly);
        const bool keep =
            exists && ui::msgBox(kQuestion, ui::Buttons::YesNo, ui::Icon::Question, title_) == ui::Answer::Yes;
        if (!file_.open()) return failWrite();
        if (!keep) return true;
        QByteArray block;
        while (!old.atEnd()) {
            block = old.read(kChunk);
            if (block.isEmpty() && old.error() != QFileDevice::NoError) {
                file_.discard();
                fail(file::failureText(file::Failure::IoError, file_.path()));
                return false;
            }
            if (!file_.write(block)) return failWrite();
        }
        return true;
    }

    // Writes whole records.
    bool write(const std::string& records)
    {
        return file_.write(records.data(), qint64(records.size())) || failWrite();
    }

    // Puts the file in place.
    bool close() { return file_.commit() || failWrite(); }
    // Leaves the file as it was.
    void discard() { file_.discard(); }
    void fail(const QString& text) { ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Critical, title_); }

private:
    bool failWrite()
    {
        fail(file_.errorText());
        return false;
    }

    QString title_;
    file::WholeFile file_;
};

}  // namespace

namespace adif {

QByteArray frequencyText(const QVariant& mhz)
{
    if (isNull(mhz)) return {};
    char buf[kFrequencyBuffer];
    return QByteArray(buf, formatFrequency(buf, mhz.toDouble()));
}

QString filePath() { return QDir(ProgramFolder).filePath(QStringLiteral("Log.ADI")); }

}  // namespace adif

void ExportCurrentQsoAdif(db::Recordset& qsoRecordset)
{
    ExportFile file(kTitleCurrent);
    if (!file.open()) return;
    std::string record;
    try {
        const Columns columns = Columns::of([&qsoRecordset](const char* name) {
            const int i = qsoRecordset.fieldIndex(QLatin1String(name));
            if (i < 0) throw fieldNotFound();
            return i;
        });
        putRecord(record, qsoRecordset, columns);
    } catch (const db::DbError&) {
        // No current QSO: nothing to write.
    }
    if (file.write(record)) file.close();
}

void ExportAllQsoAdif(db::Recordset& qsoRecordset)
{
    ExportFile file(kTitleAll);
    if (!file.open()) return;
    std::string chunk;
    chunk.reserve(kChunk + 4096);
    try {
        if (!MainDatabase) throw db::DbError(db::err::InvalidObject);
        // Rows read straight from the statement: no value objects per row.
        db::Statement rows = MainDatabase->prepare(statementOf(qsoRecordset), db::Sql::Dialect);
        const Columns columns = Columns::of([&rows](const char* name) {
            const int i = rows.columnIndex(QLatin1String(name));
            if (i < 0) throw fieldNotFound();
            return i;
        });
        while (rows.step()) {
            putRawRecord(chunk, rows, columns);
            if (chunk.size() >= kChunk) {
                if (!file.write(chunk)) return;
                chunk.clear();
            }
        }
        if (file.write(chunk)) file.close();
    } catch (const db::DbError& e) {
        // Nothing of a half-read record set reaches the file.
        file.discard();
        file.fail(DbErrorText(e));
    }
}

}  // namespace vesk
