#include "links/Spot.h"

#include "platform/db/JetText.h"

#include <QStringList>

namespace vesk::cluster {

namespace {

// Positions from 0 here; "past the end" is size().
qsizetype skipBlanks(const QString& s, qsizetype k)
{
    while (k < s.size() && s.at(k) == u' ') ++k;
    return k;
}

}  // namespace

double leadingNumber(const QString& text)
{
    qsizetype i = 0;
    QString num;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) num += text.at(i++);
    bool digits = false;
    auto isDigit = [&](qsizetype k) { return k < text.size() && text.at(k) >= u'0' && text.at(k) <= u'9'; };
    while (isDigit(i)) {
        num += text.at(i++);
        digits = true;
    }
    if (i < text.size() && text.at(i) == u'.') {
        num += text.at(i++);
        while (isDigit(i)) {
            num += text.at(i++);
            digits = true;
        }
    }
    return digits ? num.toDouble() : 0.0;
}

Spot parseSpot(const QString& L)
{
    Spot s;
    s.isSpot = L.startsWith(QLatin1String("DX DE"));
    if (!s.isSpot) return s;
    const qsizetype p = L.indexOf(u':');
    s.hasColon = p >= 0;
    if (!s.hasColon) return s;
    const qsizetype i = skipBlanks(L, p + 1);  // first character of the frequency
    qsizetype j = L.indexOf(u' ', i + 1);
    if (j < 0) j = i + 1;
    s.freq = leadingNumber(L.mid(i, j - i).trimmed());
    s.spotter = L.mid(6, qMax<qsizetype>(0, i - 6));
    qsizetype k = skipBlanks(L, i + 1);
    const qsizetype b = L.indexOf(u' ', k);
    if (b < 0) return s;
    k = skipBlanks(L, b + 1);
    const qsizetype e = L.indexOf(u' ', k);
    if (e < 0) return s;
    s.dx = L.mid(k, e - k);
    return s;
}

QString bandLookupSql(double freq)
{
    const QString f = db::strOf(freq);
    return QStringLiteral("select Banda,AnnunceDX,FilenameDX from UserRTX where ") + f +
           QStringLiteral(" >=FrequenzaI and ") + f + QStringLiteral(" <=FrequenzaF");
}

QStringList spellingFiles(const QString& call)
{
    QStringList files;
    for (QChar c : call) {
        if (c == u'-') break;
        if (c == u'/') files << QStringLiteral("stroke.wav");
        else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            files << QString(c.toUpper()) + QStringLiteral(".wav");
    }
    return files;
}

}  // namespace vesk::cluster
