#pragma once

// Contests written straight into the tables: a header, its QSOs, the
// prefixes and the band they need.

#include "common/SharedState.h"
#include "contest/HeaderValues.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QVariant>
#include <vector>

namespace fixture {

using namespace vesk;

inline const QString kBand = QStringLiteral("  2 m");
inline const QDate kDate(2008, 5, 4);
inline const QString kDateText = QStringLiteral("04/05/2008");

struct Qso {
    int serial;
    int day;
    QString qtr;
    QString call;
    QVariant sent, received;
    int receivedSerial;
    QString locator;
    QVariant note;  // Null allowed
    QVariant qrb, punti;
    QString modo = QStringLiteral("SSB");
    bool inLog = false, qsl = false;
};

// Prefixes IK0 (I), 9A2 (9A), S51 (S5); none for IZ0. The band "  2 m" at 144.3 MHz.
inline void seedReference()
{
    MainDatabase->executeScript(QStringLiteral(
        "DELETE FROM Prefissi; DELETE FROM UserRTX;"
        "INSERT INTO Prefissi (Prefisso,Country,\"Zona CQ\",\"Zona ITU\",Continente) VALUES "
        "('IK0','I',15,28,'EU'),('9A2','9A',15,28,'EU'),('S51','S5',15,28,'EU');"
        "INSERT INTO UserRTX (Banda,Frequenza,RTX,Antenna,Potenza) VALUES ('  2 m',144.3,'FT-736R','2X9 EL',50);"));
}

inline void addHeader(const QDate& date = kDate, const QString& band = kBand,
                      const QString& name = QStringLiteral("Test VHF"), const QVariant& frequenza = 144.3,
                      const QVariant& potenza = 50)
{
    db::Statement s = MainDatabase->prepare(
        QStringLiteral("INSERT INTO Contest (DataContest,Banda,Nome,Frequenza,Potenza,Call,Locator) VALUES "
                       "(?1,?2,?3,?4,?5,'I0ABC','JN61FW')"));
    s.bind(1, date.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))).bind(2, band).bind(3, name);
    s.bind(4, frequenza).bind(5, potenza);
    s.exec();
}

inline void addQso(const Qso& q, const QDate& date = kDate, const QString& band = kBand)
{
    db::Statement s = MainDatabase->prepare(
        QStringLiteral("INSERT INTO \"Contest Qso\" (DataContest,Banda,ProgrDato,Qtr,Call,Giorno,QrkDato,QrkRicevuto,"
                       "ProgrRicevuto,Locator,Modo,Note,Qrb,Punti,Qsl,InLog) VALUES "
                       "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)"));
    s.bind(1, date.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))).bind(2, band).bind(3, q.serial).bind(4, q.qtr);
    s.bind(5, q.call).bind(6, q.day).bind(7, q.sent).bind(8, q.received).bind(9, q.receivedSerial);
    s.bind(10, q.locator).bind(11, q.modo).bind(12, q.note).bind(13, q.qrb).bind(14, q.punti);
    s.bind(15, q.qsl ? -1 : 0).bind(16, q.inLog ? -1 : 0);
    s.exec();
}

inline void addQsos(const std::vector<Qso>& qsos, const QDate& date = kDate, const QString& band = kBand)
{
    for (const Qso& q : qsos) addQso(q, date, band);
}

// Five QSOs of 4-5 May 2008 worked from JN61FW; the fifth is a duplicate.
inline std::vector<Qso> workedExample()
{
    return {
        {1, 4, "10:05", "IK0AAA", 59, 59, 5, "JN62AA", "[Exc=RM]", 36, 36},
        {2, 4, "10:20", "9A2AA", 59, 59, 12, "JN75AB", "", 370, 370},
        {3, 4, "11:00", "S51AB", 59, 57, 3, "JN76AA", "[Exc=VT]", 471, 471},
        {4, 4, "23:50", "IZ0XYZ", 59, 59, 40, "JN61GX", "", 8, 8},
        {5, 5, "00:15", "IK0AAA", 59, 59, 9, "JN62AA", "[Exc=RM]Qso doppio (1) ", 36, 0},
    };
}

// The header window of the worked example.
inline contest::HeaderValues exampleHeader()
{
    contest::HeaderValues h;
    h.date = kDate;
    h.band = kBand;
    h.name = QStringLiteral("Test VHF");
    h.category = QStringLiteral("SINGLE");
    h.call = QStringLiteral("I0ABC");
    h.locator = QStringLiteral("JN61FW");
    h.stationQth = QStringLiteral("MONTE CAVO");
    h.stationProvince = QStringLiteral("RM");
    h.address = QStringLiteral("VIA ROMA 1");
    h.qth = QStringLiteral("ROMA");
    h.rtx = QStringLiteral("FT-736R");
    h.antenna = QStringLiteral("2X9 EL");
    h.power = QStringLiteral("50");
    h.height = QStringLiteral("950");
    h.note = QStringLiteral("tnx");
    h.qra = QStringLiteral("MARIO ROSSI");
    h.province = QStringLiteral("RM");
    h.moltSquare = true;
    h.moltCountry = true;
    return h;
}

}  // namespace fixture
