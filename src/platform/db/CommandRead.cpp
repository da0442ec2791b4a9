#include "platform/db/CommandRead.h"

#include "platform/db/Connection.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace vesk::db {

namespace {

// Per thread: events reach the application object in every thread, while
// the database is read in the program's main thread alone.
thread_local int depth = 0;  // commands running, nested ones included
thread_local int base = 0;   // the depth at which the innermost pause began
thread_local std::vector<Connection*> holding;
thread_local QPointer<QAbstractEventDispatcher> watched;

// Any event loop about to wait (one of Qt's own dialogs, a menu, a drag) first
// lets the reads go.
void watchEventLoop()
{
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop || loop == watched) return;
    watched = loop;
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, [] { releaseHeldReads(); });
}

}  // namespace

CommandRead::CommandRead() { ++depth; }

CommandRead::~CommandRead()
{
    if (--depth <= base) releaseHeldReads();
}

ReadPause::ReadPause() : outer_(base)
{
    releaseHeldReads();
    base = depth;
}

ReadPause::~ReadPause()
{
    releaseHeldReads();
    base = outer_;
}

void releaseHeldReads() noexcept
{
    // Each connection leaves the list as it lets its read go.
    while (!holding.empty()) holding.back()->endHeldRead();
}

void Connection::holdRead()
{
    if (heldRead || depth <= base || !db || transDepth > 0 || !sqlite3_get_autocommit(db)) return;
    Stmt begin(*this, QStringLiteral("BEGIN"));
    if (sqlite3_step(begin.get()) != SQLITE_DONE) return;
    heldRead = true;
    holding.push_back(this);
    watchEventLoop();
}

void Connection::endHeldRead() noexcept
{
    holding.erase(std::remove(holding.begin(), holding.end(), this), holding.end());
    if (!heldRead) return;
    heldRead = false;
    endRead();
}

void Connection::endRead() noexcept
{
    if (!db || sqlite3_get_autocommit(db)) return;
    // A read wrote nothing: when COMMIT does not end it, ROLLBACK does.
    try {
        Stmt commit(*this, QStringLiteral("COMMIT"));
        if (sqlite3_step(commit.get()) == SQLITE_DONE) return;
    } catch (...) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Connection::~Connection() { holding.erase(std::remove(holding.begin(), holding.end(), this), holding.end()); }

}  // namespace vesk::db
