// The printer in millimetres: the current position, right alignment, the
// recording back end, and the PDF back end read back with poppler's tools.
#include "platform/file/WholeFile.h"
#include "platform/print/PdfPrinter.h"
#include "platform/print/RecordingPrinter.h"
#include "support/TestMain.h"

#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk::print;
using Kind = RecordingPrinter::Kind;

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so one point is about 0.3528 mm. For example, 72 pt
// gives 25.4 mm. This converts pdftotext's point coordinates and font sizes into the millimetres
// the printer is given.
constexpr double kMmPerPoint = 25.4 / 72;

// One word read back from a PDF. Pages are counted from 1 in the order pdftotext lists them.
// Positions are compared with those asked of the printer, which are measured from the sheet's
// top-left corner.
struct Word {
    int page;
    double x, y;  // top-left, millimetres
    QString text;
};

// The words of a PDF with their boxes, as pdftotext -bbox reads them.
QList<Word> pdfWords(const QString& pdf)
{
    // If pdftotext cannot start or does not finish within 30 seconds, the output read below is
    // empty and the list comes back empty, which the callers' word counts then catch.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    // Each page tag raises this before its words are read, so the first page's words carry 1 and
    // those after the second tag carry 2.
    int page = 0;
    // One alternation matches either a page's opening tag or a whole word element. Captures 1 and
    // 2 are xMin and yMin, and 3 is the text as written, with no entity decoding. xMax and yMax
    // are matched but not kept.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A page tag leaves the captures empty, so it is told apart by the whole match and only
        // counted.
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        // Points become millimetres here. For example, an xMin of 28.35 pt times 0.3528 gives 10.0
        // mm.
        words.append(
            {page, m.captured(1).toDouble() * kMmPerPoint, m.captured(2).toDouble() * kMmPerPoint, m.captured(3)});
    }
    return words;
}

}  // namespace

// Drives the printer through RecordingPrinter, which keeps each call with its page, font and
// points, and through PdfPrinter, whose file is checked on disk or read back with pdftotext.
class TestPrint : public QObject {
    Q_OBJECT

private slots:
    // The documents' face is drawn with its metric twin, so that layouts and
    // PDFs come out the same on every machine.
    void timesIsLiberationSerif()
    {
        // The face is checked both by name and by what Qt actually resolves for a font built from
        // the spec.
        QCOMPARE(installedFace(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
        QCOMPARE(QFontInfo(qtFont(FontSpec{QStringLiteral("Times New Roman"), 12, true})).family(),
                 QStringLiteral("Liberation Serif"));
        // The check below works out to 0.891 × 12 × 0.3528 ≈ 3.77 mm, within 0.05 mm.
        const FontSpec f{QStringLiteral("Times New Roman"), 12, false};
        // Liberation Serif: ascent 0.891 em, 12 pt = 4.233 mm.
        QVERIFY2(qAbs(metrics::ascentMm(f) - 0.891 * 12 * kMmPerPoint) < 0.05,
                 qPrintable(QString::number(metrics::ascentMm(f))));
        // A longer text measuring wider shows that widths come from the glyphs rather than a fixed
        // value.
        QVERIFY(metrics::textWidthMm(f, QStringLiteral("From Radio")) >
                metrics::textWidthMm(f, QStringLiteral("From")));
    }

    // printText draws at the current position and moves to the next line;
    // right alignment puts the text's right edge at x.
    void currentPosition()
    {
        RecordingPrinter p;
        p.setScaleMm();
        p.setFont(QStringLiteral("Times New Roman"), 10, false);
        p.setPos(5, 7);
        // The first text lands at (5, 7). The second, below, starts at x 0 and not back at 5: the
        // next line begins at the left edge, one line height lower.
        p.printText(QStringLiteral("A"));
        p.printText(QStringLiteral("B"));
        p.setFontBold(true);
        p.setTextAlign(TextAlign::Right);
        // With right alignment and bold at 10 pt, the text starts at 50 minus the width of "123".
        // The bound below expects that width to lie between 0 and 7 mm.
        p.printTextAt(50, 20, QStringLiteral("123"));
        p.setTextAlign(TextAlign::Left);
        // Changing the size keeps bold, so the final position below is worked out with a 14 pt
        // bold line height.
        p.setFontSize(14);
        p.printTextAt(60, 20, QStringLiteral("C"));

        const FontSpec regular{QStringLiteral("Times New Roman"), 10, false};
        const FontSpec bold{QStringLiteral("Times New Roman"), 10, true};
        // Only the text calls are kept, in order; a holds each text's drawn top-left corner.
        const auto texts = p.of(Kind::Text);
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts[0].a, QPointF(5, 7));
        QCOMPARE(texts[1].a, QPointF(0, 7 + metrics::lineHeightMm(regular)));
        QCOMPARE(texts[2].a, QPointF(50 - metrics::textWidthMm(bold, QStringLiteral("123")), 20));
        QVERIFY(texts[2].a.x() < 50 && texts[2].a.x() > 43);
        QCOMPARE(texts[3].a, QPointF(60, 20));
        QVERIFY(texts[1].font == regular);
        QVERIFY(texts[2].font == bold);
        QCOMPARE(texts[3].font.sizePt, 14.0);
        QCOMPARE(p.pos(),
                 QPointF(0, 20 + metrics::lineHeightMm(FontSpec{QStringLiteral("Times New Roman"), 14, true})));
    }

    void recordsDrawingsByPage()
    {
        // The argument is the printable height in millimetres, read back below as 80.
        RecordingPrinter p(80);
        p.line(1, 2, 3, 4);
        p.rect(5, 6, 7, 8);
        p.newPage();
        // The last argument asks for a filled rectangle, which is recorded as its own kind. It
        // lies on page 2 because of the newPage call before it.
        p.rect(9, 10, 11, 12, true);
        QImage img(96, 48, QImage::Format_RGB32);
        // 96 dpi is 96 / 0.0254 ≈ 3779.5 dots per metre, rounded to 3780. At that rate 96 dots are
        // about 25.397 mm, inside the 0.01 mm tolerance of the check below.
        img.setDotsPerMeterX(qRound(96 / 0.0254));
        img.setDotsPerMeterY(qRound(96 / 0.0254));
        p.picture(img, 20, 30);
        p.endDoc();
        QCOMPARE(p.printableHeightMm(), 80.0);
        QList<Kind> kinds;
        for (const auto& c : p.calls) kinds << c.kind;
        QCOMPARE(kinds,
                 (QList<Kind>{Kind::Line, Kind::Rect, Kind::NewPage, Kind::FilledRect, Kind::Picture, Kind::EndDoc}));
        QCOMPARE(p.calls[1].page, 1);
        QCOMPARE(p.calls[1].b, QPointF(7, 8));
        QCOMPARE(p.calls[3].page, 2);
        // A picture at its own size: 96 x 48 dots at 96 dpi are 25.4 x 12.7 mm.
        QCOMPARE(p.calls[4].a, QPointF(20, 30));
        QVERIFY(qAbs(p.calls[4].b.x() - 25.4) < 0.01 && qAbs(p.calls[4].b.y() - 12.7) < 0.01);
    }

    // A4 without margins: positions are measured from the sheet's corner;
    // each text's top-left corner lands where it was asked for, on its page.
    void pdfTextAtPositions()
    {
        // Without pdftotext the file could not be read back, so the test skips rather than fails.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labels.pdf"));
        {
            // The printer lives in its own block, so it is gone before its file is read.
            PdfPrinter p(path, QStringLiteral("labels"));
            // A4 without margins, so the printable area is the whole sheet: 210 by 297 mm.
            QCOMPARE(p.printableHeightMm(), 297.0);
            QCOMPARE(p.printableWidthMm(), 210.0);
            p.setScaleMm();
            p.setFont(QStringLiteral("Times New Roman"), 9, true);
            p.printTextAt(10, 20, QStringLiteral("From"));
            p.setFont(QStringLiteral("Times New Roman"), 12, false);
            // A fractional position checks that millimetres are not rounded on the way to the PDF.
            p.printTextAt(100.5, 250, QStringLiteral("IK2XYZ"));
            // A rectangle adds no words, so only the three texts come back.
            p.rect(37, 2, 78.5, 22);
            p.newPage();
            // The font is still 12 pt regular from the earlier setFont, which is why the expected
            // x below uses that spec.
            p.setTextAlign(TextAlign::Right);
            p.printTextAt(150, 40, QStringLiteral("1296"));
            p.endDoc();
            QVERIFY2(p.ok(), qPrintable(p.errorString()));
        }
        const QList<Word> words = pdfWords(path);
        QCOMPARE(words.size(), 3);
        const FontSpec right{QStringLiteral("Times New Roman"), 12, false};
        const struct {
            int page;
            double x, y;
            const char* text;
        } expected[] = {{1, 10, 20, "From"},
                        {1, 100.5, 250, "IK2XYZ"},
                        {2, 150 - metrics::textWidthMm(right, QStringLiteral("1296")), 40, "1296"}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(words[i].text, QString::fromLatin1(expected[i].text));
            QCOMPARE(words[i].page, expected[i].page);
            // Each word's corner must lie within 0.05 mm of where it was asked for, on both axes.
            QVERIFY2(qAbs(words[i].x - expected[i].x) < 0.05 && qAbs(words[i].y - expected[i].y) < 0.05,
                     qPrintable(QStringLiteral("%1 at %2, %3").arg(words[i].text).arg(words[i].x).arg(words[i].y)));
        }
    }

    // A document ended before anything was drawn writes nothing.
    void pdfNothingDrawn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        PdfPrinter p(path, QStringLiteral("empty"));
        // Setting the scale alone does not count as drawing: no file appears and ok stays true.
        p.setScaleMm();
        p.endDoc();
        QVERIFY(p.ok());
        QVERIFY(!QFile::exists(path));
    }

    // A PDF takes the place of the older file only once complete: while it
    // is drawn the old file is untouched; when the disk refuses its end, the
    // old file stays and the error names it.
    void pdfReplacesWhole_data()
    {
        // A non-negative step is a vesk::file::Step cast to int, and is turned back into a Step
        // before the fault is set.
        QTest::addColumn<int>("step");  // -1: no failure
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        // %1 is filled with the file's native path when the message is compared.
        const QString full = "Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.";
        QTest::newRow("printed") << -1 << 0 << QString();
        QTest::newRow("cut short by a full disk") << int(vesk::file::Step::Write) << ENOSPC << full;
        QTest::newRow("full on the sync") << int(vesk::file::Step::Sync) << ENOSPC << full;
        QTest::newRow("disk failing on the sync")
            << int(vesk::file::Step::Sync) << EIO
            << "Impossibile salvare: errore di lettura/scrittura del disco (%1). Controllare il disco e riprovare.";
    }

    void pdfReplacesWhole()
    {
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("StampaQsl.pdf"));
        // A prior file at the same path, whose bytes must stay unchanged until the new PDF is
        // complete.
        const QByteArray old = "%PDF-1.4 older labels\n%%EOF\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        auto readAll = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        PdfPrinter p(path, QStringLiteral("StampaQsl"));
        p.setScaleMm();
        p.printTextAt(10, 10, QStringLiteral("From"));
        p.newPage();
        p.printTextAt(10, 10, QStringLiteral("To"));
        // After two pages have been drawn, the path still holds the older bytes, so drawing writes
        // nothing there.
        QCOMPARE(readAll(path), old);
        // The fault is set just before endDoc, so it strikes the writing of the finished document.
        if (step >= 0) vesk::file::setFaultForTest(vesk::file::Step(step), error);
        p.endDoc();
        // With error 0, this call comes before the checks, so a failing check, which returns at
        // once, does not skip it.
        vesk::file::setFaultForTest(vesk::file::Step::Create, 0);
        // In every row only the one named file is left in the folder, with no hidden or partial
        // file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"StampaQsl.pdf"});
        if (step < 0) {
            QVERIFY(p.ok());
            const QByteArray pdf = readAll(path);
            QVERIFY(pdf.startsWith("%PDF"));
            QVERIFY(pdf.trimmed().endsWith("%%EOF"));
            // On success the outcome names the file that was saved.
            QCOMPARE(outcomeText(p), "Stampa salvata nel file " + QDir::toNativeSeparators(path));
        } else {
            QVERIFY(!p.ok());
            QCOMPARE(p.errorString(), message.arg(QDir::toNativeSeparators(path)));
            // On failure the outcome is the error itself.
            QCOMPARE(outcomeText(p), p.errorString());
            QCOMPARE(readAll(path), old);
        }
    }

    void pdfCannotWrite()
    {
        QTemporaryDir dir;
        // A plain file named "file" stands where the PDF's folder would be, so nothing can be
        // created beneath it.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PdfPrinter p(dir.filePath(QStringLiteral("file/labels.pdf")), QStringLiteral("labels"));
        // Something is drawn so that endDoc tries to write, unlike a document in which nothing is
        // drawn.
        p.printTextAt(1, 1, QStringLiteral("x"));
        p.endDoc();
        QVERIFY(!p.ok());
        QCOMPARE(p.errorString(),
                 QStringLiteral("Impossibile salvare: non si può scrivere nella cartella del file (%1). "
                                "Controllare i permessi della cartella e riprovare.")
                     .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("file/labels.pdf")))));
    }

    // The windows print on what openPrinter gives: a PDF in the folder, or a
    // test's own printer.
    void openPrinterFactory()
    {
        // With no factory set, the name gets ".pdf" and is joined to the folder.
        auto pdf = openPrinter(QStringLiteral("/some/folder"), QStringLiteral("StampaQsl"));
        QCOMPARE(pdf->destination(), QStringLiteral("/some/folder/StampaQsl.pdf"));
        RecordingPrinter* made = nullptr;
        // The factory records the printer it makes, so the result can be compared by identity.
        setPrinterFactory([&made](const QString&, const QString&) {
            auto p = std::make_unique<RecordingPrinter>();
            made = p.get();
            return p;
        });
        auto rec = openPrinter(QStringLiteral("/x"), QStringLiteral("y"));
        // The factory is cleared before the check, so a failing comparison cannot leave it in
        // place.
        setPrinterFactory(nullptr);
        // openPrinter hands back the very object the factory made.
        QCOMPARE(rec.get(), static_cast<Printer*>(made));
    }
};

VESK_TEST_MAIN(TestPrint)
#include "tst_print.moc"
