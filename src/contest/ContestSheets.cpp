#include "contest/ContestSheets.h"

#include "common/Routines.h"
#include "common/SharedState.h"
#include "contest/ContestCondition.h"
#include "contest/Scoring.h"
#include "platform/db/Database.h"
#include "platform/db/JetText.h"
#include "platform/diag/Diagnostics.h"
#include "platform/print/Printer.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QLocale>
#include <QTime>

namespace vesk::contest {

namespace {

constexpr int kRowsPerSheet = 40;
const QString kFace = QStringLiteral("Times New Roman");

// A number printed without a format: one blank where a sign would stand.
QString number(const QVariant& v) { return v.isNull() ? QString() : db::strOf(v.toDouble()); }
// "####": whole, no grouping, 0 gives nothing.
QString plain(double v) { return qRound64(v) == 0 ? QString() : QString::number(qRound64(v)); }
// "####,###": whole, grouped as the locale groups, 0 gives nothing.
QString grouped(double v) { return qRound64(v) == 0 ? QString() : QLocale().toString(qRound64(v)); }

QString hhmm(const QString& qtr)
{
    for (const char* form : {"H:mm", "H:mm:ss"}) {
        const QTime t = QTime::fromString(qtr.trimmed(), QLatin1String(form));
        if (t.isValid()) return t.toString(QStringLiteral("HH:mm"));
    }
    return qtr;
}

// A file of the folder whatever the case of its name.
QString findFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return QString();
}

struct Text {
    double x, y;
    const char* text;
};

void texts(print::Printer& p, std::initializer_list<Text> list)
{
    for (const Text& t : list) p.printTextAt(t.x, t.y, QLatin1String(t.text));
}

void box(print::Printer& p, double x1, double y1, double x2, double y2, bool filled) { p.rect(x1, y1, x2, y2, filled); }

// The form of every sheet. Returns Sign.bmp as drawn (null when absent).
QImage drawForm(print::Printer& p, const HeaderValues& h, int sheet, const QString& folder)
{
    p.setFont(kFace, 14, true);
    if (!h.logo.isNull()) p.picture(h.logo, 3, 10);
    texts(p, {{1, 0, "ITALY   CONTEST"},
              {95, 0, "YEAR"},
              {132, 0, "MONTH"},
              {20, 7, "VHF   UHF   SHF   EHF"},
              {90, 7, "FIXED"},
              {90, 12, "PORT."},
              {120, 7, "SING. OP."},
              {120, 12, "MULT. OP."},
              {163, 7, "CATEGORY"}});
    box(p, 24, 13, 27, 16, h.band == QLatin1String("  2 m"));
    box(p, 38, 13, 41, 16, h.band == QLatin1String(" 70cm"));
    box(p, 51, 13, 54, 16, h.band == QLatin1String(" 23cm"));
    box(p, 65, 13, 68, 16, h.band == QLatin1String(" 13cm"));
    box(p, 108, 8, 111, 11, h.fixed);
    box(p, 108, 14, 111, 17, !h.fixed);
    box(p, 147, 8, 150, 11, h.single);
    box(p, 147, 14, 150, 17, !h.single);

    p.setFontSize(10);
    texts(p, {{20, 20, "Name"},
              {118, 20, "CALL"},
              {20, 24, "Home address"},
              {155, 24, "Prov."},
              {20, 28, "Location of station"},
              {117, 28, "Prov."},
              {155, 28, "Asl(m)"},
              {20, 32, "Equipment"},
              {80, 32, "Final tx"},
              {117, 32, "W(out)"},
              {155, 32, "Aerial"},
              {20, 36, "Call of other operators"}});

    box(p, 0, 43, 195, 217, false);
    p.line(0, 53, 195, 53);
    for (double x : {8, 22, 54, 77, 100, 116, 130, 165, 179}) p.line(x, 43, x, 217);
    texts(p, {{1, 47, "Day"},
              {11, 45, "Time"},
              {11, 48, "GMT"},
              {34, 47, "CALL"},
              {60, 44, "Control"},
              {62, 48, "Sent"},
              {82, 44, "Control"},
              {82, 48, "Received"},
              {102, 47, "Locator"},
              {119, 47, "Mod"},
              {143, 47, "Note"},
              {168, 47, "QRB"},
              {182, 47, "Points"}});
    p.printTextAt(177, 260, QStringLiteral("sheet ") + db::strOf(sheet));

    QImage sign;
    const QString signPath = findFile(folder, QStringLiteral("Sign.bmp"));
    if (!signPath.isEmpty() && sign.load(signPath)) p.picture(sign, 135, 227);

    p.setFontBold(false);
    p.printTextAt(46, 1, h.name);
    p.setFontSize(12);
    p.printTextAt(110, 1, db::strOf(h.date.year()));
    p.printTextAt(153, 1, QLocale().monthName(h.date.month()));
    p.setFontSize(10);
    p.printTextAt(174, 12, h.category);
    p.printTextAt(31, 20, h.qra);
    p.printTextAt(130, 20, h.call);
    p.printTextAt(43, 24, h.address);
    p.printTextAt(165, 24, h.province);
    p.printTextAt(50, 28, h.stationQth);
    p.printTextAt(126, 28, h.stationProvince);
    p.printTextAt(167, 28, h.height);
    p.printTextAt(38, 32, h.rtx);
    p.printTextAt(128, 32, db::strOf(db::valOf(h.power)));
    p.printTextAt(166, 32, h.antenna);
    return sign;
}

void drawRow(print::Printer& p, const ContestQso& q, double y)
{
    p.printTextAt(2, y, number(q.giorno));
    p.printTextAt(11, y, hhmm(q.qtr));
    p.printTextAt(23, y, q.call);
    p.printTextAt(55, y, number(q.qrkDato));
    p.setTextAlign(print::TextAlign::Right);
    p.printTextAt(72, y, plain(q.progrDato.toDouble()));
    p.setTextAlign(print::TextAlign::Left);
    p.printTextAt(78, y, number(q.qrkRicevuto));
    p.setTextAlign(print::TextAlign::Right);
    p.printTextAt(94, y, plain(q.progrRicevuto.toDouble()));
    p.setTextAlign(print::TextAlign::Left);
    p.printTextAt(101, y, q.locator);
    p.printTextAt(120, y, q.modo);
    p.printTextAt(131, y, q.note);
    p.printTextAt(168, y, grouped(q.qrb.toDouble()));
    p.printTextAt(182, y, grouped(q.punti.toDouble()));
}

void drawFooter(print::Printer& p, double sheetQrb, double sheetPoints)
{
    p.line(165, 217, 165, 223);
    p.line(165, 223, 195, 223);
    p.line(195, 223, 195, 217);
    p.line(179, 217, 179, 223);
    p.setFontBold(true);
    p.printTextAt(148, 218, QStringLiteral("sheet score"));
    p.setFontBold(false);
    p.printTextAt(168, 218, plain(sheetQrb));
    p.printTextAt(182, 218, grouped(sheetPoints));
}

void drawSummary(print::Printer& p, const HeaderValues& h, int qsoCount, double totalScore, double maxQrb)
{
    p.line(10, 241, 139, 241);
    p.line(0, 247, 139, 247);
    p.line(0, 253, 139, 253);
    p.line(0, 260, 139, 260);
    for (double x : {10, 38, 58, 95, 115, 126, 139}) p.line(x, 241, x, 260);
    p.setFontBold(true);
    texts(p, {{17, 242, "QTH LOC."},
              {40, 242, "TOT. QSO"},
              {65, 242, "TOTAL SCORE"},
              {97, 242, "MAX QRB"},
              {115, 242, "country"},
              {127, 242, "squares"},
              {4, 248, "fill"},
              {0, 253, " res."},
              {1, 256, "check"}});
    p.setFontBold(false);
    p.printTextAt(17, 248, h.locator);
    p.printTextAt(40, 248, plain(qsoCount));
    p.printTextAt(60, 248, grouped(totalScore));
    p.printTextAt(99, 248, grouped(maxQrb));
}

}  // namespace

SheetsOutcome printSheets(db::Database& db, print::Printer& p, const HeaderValues& h, const QString& folder)
{
    SheetsOutcome out;
    const std::vector<ContestQso> qsos = readContestQsos(db, contestDateText(h.date), h.band);
    if (qsos.empty()) return out;
    for (const ContestQso& q : qsos) {
        if (q.qrb.isNull() || q.punti.isNull()) {
            out.status = SheetsOutcome::Failed;
            out.error = QStringLiteral("il qso n. %1 con %2 non ha Qrb o punti").arg(FieldText(q.progrDato), q.call);
            return out;
        }
    }

    p.setScaleMm();
    int qsoCount = 0;
    double totalScore = 0, maxQrb = 0;
    auto next = qsos.begin();
    while (next != qsos.end()) {
        ++out.sheets;
        if (out.sheets > 1) p.newPage();
        const QImage sign = drawForm(p, h, out.sheets, folder);
        if (!sign.isNull()) out.sign = sign;
        double sheetQrb = 0, sheetPoints = 0;
        for (int row = 1; next != qsos.end() && row <= kRowsPerSheet; ++row, ++next) {
            drawRow(p, *next, 50 + 4 * row);
            const double qrb = next->qrb.toDouble();
            sheetQrb += qrb;
            sheetPoints += next->punti.toDouble();
            if (qrb > maxQrb) maxQrb = qrb;
            ++qsoCount;
        }
        drawFooter(p, sheetQrb, sheetPoints);
        totalScore += sheetPoints;
    }
    drawSummary(p, h, qsoCount, totalScore, maxQrb);
    p.endDoc();
    out.status = SheetsOutcome::Printed;
    return out;
}

SheetsOutcome PrintContest(const HeaderValues& header)
{
    SheetsOutcome out;
    if (!MainDatabase) return out;
    QString printed;  // where the sheets went
    {
        ui::WaitCursor wait;
        auto printer = print::openPrinter(ProgramFolder, QStringLiteral("Contest"));
        try {
            out = printSheets(*MainDatabase, *printer, header, ProgramFolder);
        } catch (const db::DbError& e) {
            out.status = SheetsOutcome::Failed;
            out.error = e.isWriteFailure() ? WriteFailureText(e)
                                           : QStringLiteral("errore %1 - %2").arg(e.number()).arg(e.text());
        }
        if (out.status != SheetsOutcome::Printed) printer->endDoc();
        if (out.status == SheetsOutcome::Printed && !printer->ok()) {
            out.status = SheetsOutcome::Failed;
            out.error = printer->errorString();
        }
        if (out.status == SheetsOutcome::Printed) printed = print::outcomeText(*printer);
    }
    if (out.status == SheetsOutcome::Failed) {
        qCWarning(lcContest) << "contest sheets not printed:" << out.error;
        ui::msgBox(QStringLiteral("Stampa del contest annullata: %1").arg(out.error), ui::Buttons::Ok,
                   ui::Icon::Critical);
    } else if (out.status == SheetsOutcome::Printed) {
        ui::msgBox(printed, ui::Buttons::Ok, ui::Icon::Information);
    }
    return out;
}

}  // namespace vesk::contest
