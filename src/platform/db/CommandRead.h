#pragma once

// One read of the database for one command of the operator (a key, a click,
// a timer's work, a request from another window): its statements read the
// file under one lock, taken by the first of them and let go when the command
// ends, before anything is written, and before an event loop waits (a message
// box, a modal window, any nested loop). Between commands nothing is held, so
// that other programs can write the file.

namespace vesk::db {

// A command runs while one lives; nested ones belong to the outermost.
class CommandRead {
public:
    CommandRead();
    ~CommandRead();
    CommandRead(const CommandRead&) = delete;
    CommandRead& operator=(const CommandRead&) = delete;
};

// While one lives (a message box or a modal window waiting for the operator),
// the running command holds no read, and each command the waiting event loop
// runs holds its own.
class ReadPause {
public:
    ReadPause();
    ~ReadPause();
    ReadPause(const ReadPause&) = delete;
    ReadPause& operator=(const ReadPause&) = delete;

private:
    int outer_;
};

// Lets go every read held for the running command; its next statement takes
// one again. Never fails: a read that cannot be committed is rolled back.
void releaseHeldReads() noexcept;

}  // namespace vesk::db
