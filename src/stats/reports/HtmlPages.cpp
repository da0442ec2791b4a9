#include "stats/reports/HtmlPages.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "platform/db/Database.h"
#include "platform/file/WholeFile.h"
#include "platform/ui/Messages.h"
#include "stats/AwardWindow.h"
#include "stats/Awards.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <functional>

namespace vesk::stats {

namespace {

const QString kTitle = QStringLiteral("Genera HTML");
const QLatin1String kCrLf("\r\n");

// Windows-1252 at 0x80..0x9F; the five unassigned bytes keep their own code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The file of that name in the program folder, found without regard to
// letter case; the exact name when there is none.
QString programFile(const QString& name)
{
    const QDir dir(ProgramFolder);
    if (dir.exists(name)) return dir.filePath(name);
    const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : found)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return dir.filePath(name);
}

// What one entity shows: its key, description, QSL text, flag file and the
// chosen QSO (empty when it has none).
struct Entry {
    QString key, description, qsl, flag;
    QString date;  // ISO text as stored, "" for none
    QString call, modo, prop;
    bool confirmed = false;
};

QString dateText(const QString& iso)
{
    const QDateTime dt = QDateTime::fromString(iso.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid()) return dt.toString(QStringLiteral("dd/MM/yyyy"));
    const QDate d = QDate::fromString(iso.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso.trimmed();
}

QString imageTag(const QString& file) { return QStringLiteral("<img alt src=\"%1\">").arg(htmlEscape(file)); }

using Placeholders = QList<QPair<QString, std::function<QString(const Entry&)>>>;

// A page: its files, its grid columns, its key and how its QSO is chosen.
struct PageKind {
    QString templateName, outputName;
    int descriptionColumn = -1, qslColumn = 1, flagColumn = -1;
    QString confirmedText;
    QString keyExpr;  // the key in Log, in the dialect
    QString slogKey;  // the SLog field that keeps the key by date
    bool numericKey = false;
    bool latestInGrid = false;  // else the earliest
    Placeholders (*placeholders)(PageOrder) = nullptr;
};

Placeholders provincePlaceholders(PageOrder order)
{
    Placeholders p{{QStringLiteral("[PROVINCIA]"), [](const Entry& e) { return e.key; }},
                   {QStringLiteral("[DESCRIZIONE]"), [](const Entry& e) { return e.description; }},
                   {QStringLiteral("[QSL]"), [](const Entry& e) { return e.qsl; }}};
    // Province rows have no flag: by date the placeholder goes.
    if (order == PageOrder::ByDate) p.append({QStringLiteral("[FLAG]"), [](const Entry&) { return QString(); }});
    return p;
}

Placeholders squarePlaceholders(PageOrder)
{
    return {{QStringLiteral("[SQUARE]"), [](const Entry& e) { return e.key; }},
            {QStringLiteral("[QSL]"), [](const Entry& e) { return e.qsl; }}};
}

Placeholders countryPlaceholders(PageOrder)
{
    return {{QStringLiteral("[COUNTRY]"), [](const Entry& e) { return e.key; }},
            {QStringLiteral("[DESCRIZIONE]"), [](const Entry& e) { return e.description; }},
            {QStringLiteral("[QSL]"), [](const Entry& e) { return e.qsl; }},
            {QStringLiteral("[FLAG]"), [](const Entry&) { return QString(); }}};
}

Placeholders zonePlaceholders(PageOrder)
{
    return {{QStringLiteral("[ZONA]"), [](const Entry& e) { return e.key; }},
            {QStringLiteral("[QSL]"), [](const Entry& e) { return e.qsl; }}};
}

// The QSOs of the entities: per key and QSL state, the earliest (or
// latest) QSO within the filter, ties broken by QsoNr. One pass over the
// filtered log gives what one query per grid row would.
class QsoChooser {
public:
    QsoChooser(db::Database& db, const PageKind& kind, const QString& filtro, bool latest)
    {
        const QString where = IsBlank(filtro) ? QString() : filtro;
        db::Statement st = db.prepare(QStringLiteral("SELECT %1, QslRicevuta, DataQso, QsoNr, Call, Modo, Propagazione "
                                                     "FROM Log ")
                                              .arg(kind.keyExpr) +
                                          where,
                                      db::Sql::Dialect);
        while (st.step()) {
            const QString key = keyOf(st.text(0), kind.numericKey) + (st.integer(1) != 0 ? u'+' : u'-');
            const QString date = st.text(2);
            const qint64 nr = st.integer(3);
            auto it = best_.find(key);
            if (it != best_.end()) {
                const bool better = latest ? (date > it->date || (date == it->date && nr > it->nr))
                                           : (date < it->date || (date == it->date && nr < it->nr));
                if (!better) continue;
            } else {
                it = best_.insert(key, Found());
            }
            *it = Found{date, nr, st.text(4), st.text(5), st.text(6)};
        }
    }

    // Fills the QSO of e (nothing when it has none).
    void choose(Entry& e, bool numericKey) const
    {
        const auto it = best_.constFind(keyOf(e.key, numericKey) + (e.confirmed ? u'+' : u'-'));
        if (it == best_.cend()) return;
        e.date = it->date;
        e.call = it->call;
        e.modo = it->modo;
        e.prop = it->prop;
    }

private:
    static QString keyOf(const QString& key, bool numeric)
    {
        return numeric ? QString::number(key.trimmed().toLongLong()) : key.toCaseFolded();
    }
    struct Found {
        QString date;
        qint64 nr = 0;
        QString call, modo, prop;
    };
    QHash<QString, Found> best_;
};

Entry gridEntry(const AwardModel& grid, int row, const PageKind& kind)
{
    Entry e;
    e.key = grid.cellText(row, 0);
    if (kind.descriptionColumn >= 0) e.description = grid.cellText(row, kind.descriptionColumn);
    e.qsl = grid.cellText(row, kind.qslColumn);
    e.confirmed = e.qsl == kind.confirmedText;
    if (kind.flagColumn >= 0) e.flag = grid.cellText(row, kind.flagColumn);
    return e;
}

// Rewrites SLog with one row per entity and reads it back newest QSO first
// (entities without a QSO last).
QList<Entry> byDate(db::Database& db, const QList<Entry>& entries, const PageKind& kind)
{
    db::Transaction tx(db);
    db.execute(QStringLiteral("delete from SLog"));
    db::Statement ins = db.prepare(QStringLiteral("INSERT INTO SLog (\"%1\", Note, QslRicevuta, Qra, DataQso, Call, "
                                                  "Modo, Propagazione) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                                       .arg(kind.slogKey));
    auto textOrNull = [](const QString& s, bool set) { return set ? QVariant(s) : QVariant(); };
    for (const Entry& e : entries) {
        const bool worked = !e.date.isEmpty();
        ins.bind(1, e.key)
            .bind(2, textOrNull(e.description, kind.descriptionColumn >= 0))
            .bind(3, e.confirmed)
            .bind(4, textOrNull(e.flag, kind.flagColumn >= 0))
            .bind(5, textOrNull(e.date, worked))
            .bind(6, textOrNull(e.call, worked))
            .bind(7, textOrNull(e.modo, worked))
            .bind(8, textOrNull(e.prop, worked));
        ins.exec();
        ins.reset();
    }
    tx.commit();

    QList<Entry> out;
    db::Statement st = db.prepare(QStringLiteral("SELECT \"%1\", Note, QslRicevuta, Qra, DataQso, Call, Modo, "
                                                 "Propagazione FROM SLog ORDER BY DataQso DESC, rowid")
                                      .arg(kind.slogKey));
    while (st.step()) {
        Entry e;
        e.key = st.text(0);
        e.description = st.text(1);
        e.confirmed = st.integer(2) != 0;
        e.qsl = e.confirmed ? QStringLiteral("Confermato") : QString();
        e.flag = st.text(3);
        e.date = st.text(4);
        e.call = st.text(5);
        e.modo = st.text(6);
        e.prop = st.text(7);
        out.append(e);
    }
    return out;
}

QString fillRow(const QString& rowTemplate, const Entry& e, const Placeholders& own, bool flag)
{
    QString row = rowTemplate;
    for (const auto& [placeholder, value] : own) {
        if (placeholder == QLatin1String("[FLAG]") && flag) replaceFirst(row, placeholder, imageTag(e.flag));
        else replaceFirst(row, placeholder, htmlEscape(value(e)));
    }
    replaceFirst(row, QStringLiteral("[DATA]"), htmlEscape(dateText(e.date)));
    replaceFirst(row, QStringLiteral("[CALL]"), htmlEscape(e.call));
    replaceFirst(row, QStringLiteral("[MODO]"), htmlEscape(e.modo));
    replaceFirst(row, QStringLiteral("[PROP]"), htmlEscape(e.prop));
    return row;
}

bool writePage(const AwardModel& grid, const QString& filtro, PageOrder order, const PageKind& kind)
{
    if (!MainDatabase) return false;
    const QString templatePath = programFile(kind.templateName);
    const QString outputPath = programFile(kind.outputName);
    QString failure;
    {
        ui::WaitCursor wait;
        TemplateText tpl;
        {
            QFile in(templatePath);
            if (!in.open(QIODevice::ReadOnly))
                failure = QStringLiteral("Modello non trovato: %1").arg(QDir::toNativeSeparators(templatePath));
            else tpl = decodeTemplate(in.readAll());
        }
        if (failure.isEmpty()) {
            try {
                TemplateParts parts;
                const bool split = splitTemplate(tpl.text, &parts);
                QList<Entry> entries;
                if (split || order == PageOrder::ByDate) {
                    const bool latest = order == PageOrder::Grid && kind.latestInGrid;
                    const QsoChooser chooser(*MainDatabase, kind, filtro, latest);
                    for (int r = 1; r < grid.gridRows(); ++r) {
                        Entry e = gridEntry(grid, r, kind);
                        chooser.choose(e, kind.numericKey);
                        entries.append(e);
                    }
                    if (order == PageOrder::ByDate) entries = byDate(*MainDatabase, entries, kind);
                }
                QString page;
                if (split) {
                    const Placeholders own = kind.placeholders(order);
                    const bool flag = kind.flagColumn >= 0;
                    page = parts.head + kCrLf;
                    for (const Entry& e : entries) page += fillRow(parts.row, e, own, flag) + kCrLf;
                    page += parts.tail + kCrLf;
                }
                file::Failure refused = file::Failure::None;
                if (!file::writeWhole(outputPath, encodePage(page, tpl), &refused))
                    failure = file::failureText(refused, outputPath);
            } catch (const db::DbError& e) {
                failure = DbErrorText(e);
            }
        }
    }
    if (!failure.isEmpty()) {
        ui::msgBox(failure, ui::Buttons::Ok, ui::Icon::Critical, kTitle);
        return false;
    }
    ui::msgBox(QStringLiteral("Pagina salvata nel file %1").arg(QDir::toNativeSeparators(outputPath)), ui::Buttons::Ok,
               ui::Icon::Information, kTitle);
    return true;
}

}  // namespace

bool splitTemplate(const QString& text, TemplateParts* parts)
{
    auto find = [&text](const QString& upper, const QString& lower, qsizetype from) {
        const qsizetype at = text.indexOf(upper, from, Qt::CaseSensitive);
        return at >= 0 ? at : text.indexOf(lower, from, Qt::CaseSensitive);
    };
    const qsizetype p1 = find(QStringLiteral("<TR>"), QStringLiteral("<tr>"), 0);
    if (p1 < 0) return false;
    const qsizetype p2 = find(QStringLiteral("<TR>"), QStringLiteral("<tr>"), p1 + 4);
    if (p2 < 0) return false;
    const qsizetype p3 = find(QStringLiteral("</TR>"), QStringLiteral("</tr>"), p2 + 1);
    if (p3 < 0) return false;
    parts->head = text.left(p2);
    parts->row = text.mid(p2, p3 - p2 + 5);
    parts->tail = text.mid(p3 + 5);
    return true;
}

bool replaceFirst(QString& row, const QString& placeholder, const QString& value)
{
    const qsizetype at = row.indexOf(placeholder, 0, Qt::CaseSensitive);
    if (at < 0) return false;
    row.replace(at, placeholder.size(), value);
    return true;
}

QString htmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

TemplateText decodeTemplate(const QByteArray& bytes)
{
    TemplateText t;
    t.bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = t.bom ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    t.text = utf8.decode(body);
    if (!utf8.hasError()) return t;
    t.utf8 = false;
    t.bom = false;
    t.text.clear();
    t.text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        t.text += QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return t;
}

QByteArray encodePage(const QString& text, const TemplateText& as)
{
    if (as.utf8) return (as.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out += char(c);
            continue;
        }
        int byte = -1;
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c) byte = 0x80 + k;
        if (byte >= 0) {
            out += char(byte);
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        out += "&#" + QByteArray::number(quint32(code)) + ';';
    }
    return out;
}

bool writeProvincePage(const AwardModel& grid, const QString& filtro, PageOrder order)
{
    PageKind k;
    k.templateName = QStringLiteral("Provincie.html");
    k.outputName = QStringLiteral("OUT_Provincie.html");
    k.descriptionColumn = 1;
    k.qslColumn = 2;
    const Award& award = *findAward(kinds::SProvincie);
    k.confirmedText = award.confirmedText;
    k.keyExpr = award.key;
    k.slogKey = QStringLiteral("Provincia");
    k.placeholders = provincePlaceholders;
    return writePage(grid, filtro, order, k);
}

bool writeSquarePage(const AwardModel& grid, const QString& filtro, PageOrder order)
{
    PageKind k;
    k.templateName = QStringLiteral("Square.html");
    k.outputName = QStringLiteral("OUT_Square.html");
    k.qslColumn = 1;
    const Award& award = *findAward(kinds::SSQuare);
    k.confirmedText = award.confirmedText;
    k.keyExpr = award.key;
    k.slogKey = QStringLiteral("Locator");
    k.latestInGrid = true;
    k.placeholders = squarePlaceholders;
    return writePage(grid, filtro, order, k);
}

bool writeCountryPage(const AwardModel& grid, const QString& filtro, PageOrder order)
{
    PageKind k;
    k.templateName = QStringLiteral("Country.html");
    k.outputName = QStringLiteral("OUT_Country.html");
    k.descriptionColumn = 1;
    k.qslColumn = 2;
    k.flagColumn = 4;
    const Award& award = *findAward(kinds::SCountry);
    k.confirmedText = award.confirmedText;
    k.keyExpr = award.key;
    k.slogKey = QStringLiteral("Country");
    k.placeholders = countryPlaceholders;
    return writePage(grid, filtro, order, k);
}

bool writeZonePage(const AwardModel& grid, const QString& filtro)
{
    PageKind k;
    k.templateName = QStringLiteral("Zone.html");
    k.outputName = QStringLiteral("OUT_Zone.html");
    k.qslColumn = 1;
    const Award& award = *findAward(kinds::SZone);
    k.confirmedText = award.confirmedText;
    k.keyExpr = award.key;
    k.slogKey = QStringLiteral("Zona CQ");
    k.numericKey = true;
    k.latestInGrid = true;
    k.placeholders = zonePlaceholders;
    return writePage(grid, filtro, PageOrder::Grid, k);
}

}  // namespace vesk::stats
