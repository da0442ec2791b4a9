#include "stats/Awards.h"

#include "common/Routines.h"

#include <QRegularExpression>

namespace vesk::stats {

namespace {

int px(int twips) { return twips / kTwipsPerPixel; }

// An award grouped by `key` on Log, listing its entity's QSOs by `keyTest`.
Award award(const QString& kind, const QStringList& header, const QList<int>& widths, const QString& caption,
            bool feminine, const QString& condition, const QString& key, const QString& keyTest)
{
    Award a;
    a.kind = kind;
    a.header = header;
    a.widths = widths;
    a.caption = caption;
    a.confirmedOf = feminine ? QStringLiteral(" confermate su") : QStringLiteral(" confermati su");
    a.confirmedText = feminine ? QStringLiteral("Confermata") : QStringLiteral("Confermato");
    a.condition = condition;
    a.key = key;
    a.keyTest = keyTest;
    return a;
}

QVector<Award> makeAwards()
{
    const QString qsl = QStringLiteral("Qsl");
    Award field = award(kinds::SField, {QStringLiteral("Square"), qsl}, {-1, px(2000)}, QStringLiteral("Fields -"),
                        false, QStringLiteral("Locator<>''"), QStringLiteral("Left(Locator,2)"),
                        QStringLiteral(" And left(Locator,2)= '"));
    field.columns = QStringLiteral("Left(Locator,2) as Field,QslRicevuta");

    Award note = award(kinds::SNote, {QString(), QString(), qsl}, {px(750), px(3000), px(1200)},
                       QStringLiteral("Custom -"), false, {}, QStringLiteral("Note"), {});
    note.scratch = QStringLiteral("SNote");
    note.match = KeyMatch::None;

    Award provinces =
        award(kinds::SProvincie, {QStringLiteral("Provincie"), QString(), qsl}, {px(900), px(3000), px(1200)},
              QStringLiteral("Provincie -"), true, QStringLiteral("Provincia<>''"), QStringLiteral("Provincia"),
              QStringLiteral(" And Provincia='"));
    provinces.columns = provinces.groupBy = QStringLiteral("Country,Provincia,QslRicevuta");
    provinces.keyColumn = 1;
    provinces.qslColumn = 2;

    Award squares = award(kinds::SSQuare, {QStringLiteral("Square"), qsl}, {px(700), px(1200)},
                          QStringLiteral("Square -"), false, QStringLiteral("Locator<>''"),
                          QStringLiteral("Left(Locator,4)"), QStringLiteral(" And left(Locator,4)= '"));
    squares.columns = QStringLiteral("Left(Locator,4) as Square,QslRicevuta");

    Award zones =
        award(kinds::SZone, {QStringLiteral("Zona"), qsl}, {px(700), px(1200)}, QStringLiteral("Zone -"), true,
              QStringLiteral("[Zona CQ]<>0"), QStringLiteral("[Zona CQ]"), QStringLiteral(" And [Zona CQ]= "));
    zones.match = KeyMatch::Number;

    Award prefixes =
        award(kinds::SPrefissi, {QStringLiteral("Prefisso"), QStringLiteral("Country"), qsl},
              {px(700), px(3000), px(1200)}, QStringLiteral("Prefissi -"), false, QStringLiteral("Prefisso<>''"),
              QStringLiteral("Prefisso"), QStringLiteral(" And Prefisso='"));
    prefixes.columns = prefixes.groupBy = QStringLiteral("Prefisso,QslRicevuta,Country");

    return {field,
            note,
            provinces,
            award(kinds::SContinenti, {QStringLiteral("Continente"), qsl}, {px(1000), px(1200)},
                  QStringLiteral("Continenti -"), false, QStringLiteral("Continente<>''"), QStringLiteral("Continente"),
                  QStringLiteral(" And Continente='")),
            squares,
            zones,
            prefixes,
            award(kinds::SCountry, {QStringLiteral("Country"), QString(), qsl, QString(), QString()},
                  {px(750), px(3000), px(1200), px(600), 0}, QStringLiteral("Country -"), false,
                  QStringLiteral("Country<>''"), QStringLiteral("Country"), QStringLiteral(" And Country='"))};
}

}  // namespace

const QVector<Award>& awards()
{
    static const QVector<Award> all = makeAwards();
    return all;
}

const Award* findAward(const QString& kind)
{
    for (const Award& a : awards())
        if (a.kind == kind) return &a;
    return nullptr;
}

QString awardFilter(const Award& award, const QString& selection)
{
    if (award.condition.isEmpty()) return selection;
    if (selection.isEmpty()) return QStringLiteral("WHERE ") + award.condition;
    return selection + QStringLiteral(" AND ") + award.condition;
}

QString groupedQuery(const Award& award, const QString& filtro)
{
    const QString byKey = award.key + QStringLiteral(",QslRicevuta");
    const QString from = award.scratch.isEmpty() ? QStringLiteral("Log ") + filtro : award.scratch;
    return QStringLiteral("SELECT ") + (award.columns.isEmpty() ? byKey : award.columns) + QStringLiteral(" FROM ") +
           from + QStringLiteral(" GROUP BY ") + (award.groupBy.isEmpty() ? byKey : award.groupBy) +
           QStringLiteral(" ORDER BY ") + byKey;
}

QString showQsosQuery(const Award& award, const QString& filtro, const QString& keyCell)
{
    QString test;
    switch (award.match) {
    case KeyMatch::None: return {};
    case KeyMatch::Text: test = award.keyTest + SqlQuote(keyCell) + QLatin1Char('\''); break;
    case KeyMatch::Number: {
        bool ok = false;
        const int number = keyCell.trimmed().toInt(&ok);
        if (!ok) return {};
        test = award.keyTest + QString::number(number);
        break;
    }
    }
    return QStringLiteral("Select * from Log ") + filtro + test;
}

QString awardCaption(const Award& award, int confirmed, int worked)
{
    return award.caption + QLatin1Char(' ') + QString::number(confirmed) + award.confirmedOf + QLatin1Char(' ') +
           QString::number(worked);
}

QStringList selectionCountries(const QString& selection)
{
    static const QRegularExpression country(QStringLiteral("Country='((?:[^']|'')*)'"));
    QStringList out;
    for (auto it = country.globalMatch(selection); it.hasNext();) {
        QString code = it.next().captured(1);
        code.replace(QStringLiteral("''"), QStringLiteral("'"));
        if (!out.contains(code)) out << code;
    }
    return out;
}

}  // namespace vesk::stats
