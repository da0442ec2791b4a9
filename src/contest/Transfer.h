#pragma once

#include <QString>
#include <QStringList>

namespace vesk::db {
class Database;
}

namespace vesk::contest {

struct TransferOutcome {
    enum Status { NothingMarked, Declined, Done, Failed };
    Status status = NothingMarked;
    int copied = 0;   // new log rows
    int skipped = 0;  // already in the log (same date-time, call and band)
    QString error;    // why it failed
};

// A transfer that cannot go on; nothing of it is kept.
struct TransferError {
    QString text;
};

// Copies the QSOs of the contest marked for the log into Log and clears
// their marks, all in one transaction: on any failure (TransferError or
// DbError) nothing is written and the marks stay. A QSO already in the log
// is not copied again.
TransferOutcome transferMarked(db::Database& db, const QString& dateText, const QString& band, const QString& name);

// What a QSO list runs as it closes: when QSOs are marked, asks whether to
// copy them and does so on Yes. A failure shows one message; the window
// closes anyway.
TransferOutcome TransferContestQso(const QString& dateText, const QString& band, const QString& name);

// The log's mode for a contest QSO's mode: the entry of `modi` (the Modi
// table) that it matches, letter case and blanks aside; "SSB" when none does.
// So USB and LSB become SSB only where Modi lists no such mode (the starter
// table lists neither); a Modi that lists USB keeps "USB".
QString logMode(const QString& mode, const QStringList& modi);

// The log's report field: the report padded to three characters, then the
// serial with at least three digits.
QString logReport(const QVariant& report, const QVariant& serial);

}  // namespace vesk::contest
