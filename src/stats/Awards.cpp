#include "stats/Awards.h"

#include "common/Routines.h"

#include <QRegularExpression>

namespace vesk::stats {

namespace {

int px(int twips) { return twips / kTwipsPerPixel; }

const QString kConfermato = QStringLiteral("Confermato");
const QString kConfermata = QStringLiteral("Confermata");
const QString kConfermatiSu = QStringLiteral(" confermati su");
const QString kConfermateSu = QStringLiteral(" confermate su");
const QString kQsl = QStringLiteral("Qsl");

QVector<Award> makeAwards()
{
    QVector<Award> all;

    Award field;
    field.kind = kinds::SField;
    field.header = QStringList{QStringLiteral("Square"), kQsl};
    field.widths = {-1, px(2000)};
    field.caption = QStringLiteral("Fields -");
    field.confirmedOf = kConfermatiSu;
    field.confirmedText = kConfermato;
    field.condition = QStringLiteral("Locator<>''");
    field.key = QStringLiteral("Left(Locator,2)");
    field.columns = QStringLiteral("Left(Locator,2) as Field,QslRicevuta");
    field.keyTest = QStringLiteral(" And left(Locator,2)= '");
    all << field;

    Award note;
    note.kind = kinds::SNote;
    note.header = QStringList{QString(), QString(), kQsl};
    note.widths = {px(750), px(3000), px(1200)};
    note.caption = QStringLiteral("Custom -");
    note.confirmedOf = kConfermatiSu;
    note.confirmedText = kConfermato;
    note.key = QStringLiteral("Note");
    note.scratch = QStringLiteral("SNote");
    note.match = KeyMatch::None;
    all << note;

    Award provinces;
    provinces.kind = kinds::SProvincie;
    provinces.header = QStringList{QStringLiteral("Provincie"), QString(), kQsl};
    provinces.widths = {px(900), px(3000), px(1200)};
    provinces.caption = QStringLiteral("Provincie -");
    provinces.confirmedOf = kConfermateSu;
    provinces.confirmedText = kConfermata;
    provinces.condition = QStringLiteral("Provincia<>''");
    provinces.key = QStringLiteral("Provincia");
    provinces.columns = provinces.groupBy = QStringLiteral("Country,Provincia,QslRicevuta");
    provinces.keyTest = QStringLiteral(" And Provincia='");
    provinces.keyColumn = 1;
    provinces.qslColumn = 2;
    all << provinces;

    Award continents;
    continents.kind = kinds::SContinenti;
    continents.header = QStringList{QStringLiteral("Continente"), kQsl};
    continents.widths = {px(1000), px(1200)};
    continents.caption = QStringLiteral("Continenti -");
    continents.confirmedOf = kConfermatiSu;
    continents.confirmedText = kConfermato;
    continents.condition = QStringLiteral("Continente<>''");
    continents.key = QStringLiteral("Continente");
    continents.keyTest = QStringLiteral(" And Continente='");
    all << continents;

    Award squares;
    squares.kind = kinds::SSQuare;
    squares.header = QStringList{QStringLiteral("Square"), kQsl};
    squares.widths = {px(700), px(1200)};
    squares.caption = QStringLiteral("Square -");
    squares.confirmedOf = kConfermatiSu;
    squares.confirmedText = kConfermato;
    squares.condition = QStringLiteral("Locator<>''");
    squares.key = QStringLiteral("Left(Locator,4)");
    squares.columns = QStringLiteral("Left(Locator,4) as Square,QslRicevuta");
    squares.keyTest = QStringLiteral(" And left(Locator,4)= '");
    all << squares;

    Award zones;
    zones.kind = kinds::SZone;
    zones.header = QStringList{QStringLiteral("Zona"), kQsl};
    zones.widths = {px(700), px(1200)};
    zones.caption = QStringLiteral("Zone -");
    zones.confirmedOf = kConfermateSu;
    zones.confirmedText = kConfermata;
    zones.condition = QStringLiteral("[Zona CQ]<>0");
    zones.key = QStringLiteral("[Zona CQ]");
    zones.keyTest = QStringLiteral(" And [Zona CQ]= ");
    zones.match = KeyMatch::Number;
    all << zones;

    Award prefixes;
    prefixes.kind = kinds::SPrefissi;
    prefixes.header = QStringList{QStringLiteral("Prefisso"), QStringLiteral("Country"), kQsl};
    prefixes.widths = {px(700), px(3000), px(1200)};
    prefixes.caption = QStringLiteral("Prefissi -");
    prefixes.confirmedOf = kConfermatiSu;
    prefixes.confirmedText = kConfermato;
    prefixes.condition = QStringLiteral("Prefisso<>''");
    prefixes.key = QStringLiteral("Prefisso");
    prefixes.columns = prefixes.groupBy = QStringLiteral("Prefisso,QslRicevuta,Country");
    prefixes.keyTest = QStringLiteral(" And Prefisso='");
    all << prefixes;

    Award countries;
    countries.kind = kinds::SCountry;
    countries.header = QStringList{QStringLiteral("Country"), QString(), kQsl, QString(), QString()};
    countries.widths = {px(750), px(3000), px(1200), px(600), 0};
    countries.caption = QStringLiteral("Country -");
    countries.confirmedOf = kConfermatiSu;
    countries.confirmedText = kConfermato;
    countries.condition = QStringLiteral("Country<>''");
    countries.key = QStringLiteral("Country");
    countries.keyTest = QStringLiteral(" And Country='");
    all << countries;

    return all;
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
