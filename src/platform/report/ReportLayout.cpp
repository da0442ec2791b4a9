#include "platform/report/ReportLayout.h"

#include <QDir>
#include <QFile>

namespace vesk::report {

namespace {

bool toNumber(const QString& s, double* out)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (!ok || v < 0) return false;
    *out = v;
    return true;
}

// "Arial, 8, bold"
bool toFont(const QString& s, print::FontSpec* out)
{
    const QStringList parts = s.split(u',');
    if (parts.size() < 2 || parts.size() > 3) return false;
    print::FontSpec f;
    f.face = parts[0].trimmed();
    if (f.face.isEmpty() || !toNumber(parts[1], &f.sizePt) || f.sizePt <= 0) return false;
    if (parts.size() == 3) {
        if (parts[2].trimmed().compare(QLatin1String("bold"), Qt::CaseInsensitive) != 0) return false;
        f.bold = true;
    }
    *out = f;
    return true;
}

bool toFormat(const QString& s, Format* out)
{
    static const QList<QPair<QString, Format>> names = {
        {QStringLiteral("text"), Format::Text},   {QStringLiteral("date"), Format::Date},
        {QStringLiteral("time"), Format::Time},   {QStringLiteral("datetime"), Format::DateTime},
        {QStringLiteral("yesno"), Format::YesNo}, {QStringLiteral("number"), Format::Number},
    };
    for (const auto& [name, f] : names)
        if (s.compare(name, Qt::CaseInsensitive) == 0) {
            *out = f;
            return true;
        }
    return false;
}

bool isWord(const QString& s, const char* word) { return s.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

}  // namespace

double Layout::tableWidthMm() const
{
    double w = 0;
    for (const Column& c : columns) w += c.widthMm;
    return w;
}

bool parseLayout(const QString& text, Layout* layout, QString* error)
{
    Layout l;
    QString section;
    int lineNo = 0;
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("riga %1: %2").arg(lineNo).arg(what);
        return false;
    };
    for (const QString& raw : text.split(u'\n')) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) return fail(QStringLiteral("sezione non chiusa"));
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (section == QLatin1String("column")) l.columns.append(Column());
            else if (section != QLatin1String("page") && section != QLatin1String("fonts"))
                return fail(QStringLiteral("sezione sconosciuta [%1]").arg(section));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) return fail(QStringLiteral("manca \"=\""));
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        const QString bad = QStringLiteral("valore non valido per %1").arg(key);
        if (section == QLatin1String("page")) {
            if (key == QLatin1String("orientation")) {
                if (isWord(value, "portrait")) l.orientation = print::Orientation::Portrait;
                else if (isWord(value, "landscape")) l.orientation = print::Orientation::Landscape;
                else return fail(bad);
            } else if (key == QLatin1String("margins")) {
                const QStringList m = value.split(u',');
                if (m.size() != 4 || !toNumber(m[0], &l.marginLeft) || !toNumber(m[1], &l.marginTop) ||
                    !toNumber(m[2], &l.marginRight) || !toNumber(m[3], &l.marginBottom))
                    return fail(bad);
            } else if (key == QLatin1String("title")) {
                l.title = value;
            } else if (key == QLatin1String("header")) {
                l.header = value;
            } else if (key == QLatin1String("footer")) {
                l.footer = value;
            } else {
                return fail(QStringLiteral("chiave sconosciuta %1").arg(key));
            }
        } else if (section == QLatin1String("fonts")) {
            print::FontSpec* f = key == QLatin1String("title")     ? &l.titleFont
                                 : key == QLatin1String("heading") ? &l.headingFont
                                 : key == QLatin1String("body")    ? &l.bodyFont
                                 : key == QLatin1String("footer")  ? &l.footerFont
                                                                   : nullptr;
            if (!f) return fail(QStringLiteral("chiave sconosciuta %1").arg(key));
            if (!toFont(value, f)) return fail(bad);
        } else if (section == QLatin1String("column")) {
            Column& c = l.columns.last();
            if (key == QLatin1String("field")) {
                c.field = value;
            } else if (key == QLatin1String("heading")) {
                c.heading = value;
            } else if (key == QLatin1String("width")) {
                if (!toNumber(value, &c.widthMm) || c.widthMm <= 0) return fail(bad);
            } else if (key == QLatin1String("align")) {
                if (isWord(value, "left")) c.align = print::TextAlign::Left;
                else if (isWord(value, "right")) c.align = print::TextAlign::Right;
                else return fail(bad);
            } else if (key == QLatin1String("format")) {
                if (!toFormat(value, &c.format)) return fail(bad);
            } else {
                return fail(QStringLiteral("chiave sconosciuta %1").arg(key));
            }
        } else {
            return fail(QStringLiteral("chiave fuori sezione"));
        }
    }
    if (l.columns.isEmpty()) {
        *error = QStringLiteral("nessuna colonna");
        return false;
    }
    for (int i = 0; i < l.columns.size(); ++i)
        if (l.columns[i].field.isEmpty()) {
            *error = QStringLiteral("colonna %1 senza campo").arg(i + 1);
            return false;
        }
    *layout = l;
    return true;
}

bool loadLayout(const QString& path, Layout* layout, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Impossibile leggere il report %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QString why;
    if (!parseLayout(QString::fromUtf8(f.readAll()), layout, &why)) {
        *error = QStringLiteral("Report %1 non valido (%2)").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    return true;
}

}  // namespace vesk::report
