#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::file {

// Why a file could not be written: conditions the operator can cure, after
// which the same command can be run again.
enum class Failure {
    None,
    ReadOnly,  // the file itself is read-only
    DiskFull,
    IoError,  // the disk failed to write
    Folder,   // no file can be created in its folder
};

// The message for a refused write: what failed, on which file, what to do.
QString failureText(Failure failure, const QString& path);

// The file a write to path reaches: path with its symbolic links followed to
// the file the last one names, whether that file exists yet or not. A path
// that is no link comes back as it is (made absolute).
QString resolvedPath(const QString& path);

// Makes the renames done in a folder last across a power cut; a folder that
// cannot be synced changes nothing.
void syncFolder(const QString& folder);

// Whether a file name has the form of the temporary file of a whole-file
// write: the file's name, ".vesk-", six hexadecimal digits and ".tmp".
bool isTemporaryName(const QString& name);
// Removes the temporary files that writes cut short (a kill, a power cut)
// left in folder, and those left beside the files its symbolic links name
// (only the temporary files of those files); the paths removed. Only plain
// files of that exact form go, and none that a write still holds.
QStringList removeInterruptedWrites(const QString& folder);

// A file written whole or not at all. The bytes go to a temporary file in the
// same folder, which takes the file's name only when every write and the sync
// to the disk succeeded; on any failure the temporary file is removed and the
// file keeps what it held. Through a symbolic link the file it names is
// written (the temporary file beside that one) and the link stays.
class WholeFile {
public:
    explicit WholeFile(const QString& path);
    ~WholeFile();  // an uncommitted temporary file is removed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the temporary file.
    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs the temporary file and puts it in the file's place. With a tail,
    // the file must end with it (less trailing white space): a program that
    // wrote the temporary file itself may have failed without saying so.
    bool commit(const QByteArray& tail = {});
    // Removes the temporary file; the file stays as it was.
    void discard();

    const QString& path() const { return path_; }
    // The file written: path, or the file its symbolic link names (set by open).
    const QString& target() const { return target_.isEmpty() ? path_ : target_; }
    // The temporary file, for a program that writes it by name.
    const QString& temporaryPath() const { return temporary_; }
    Failure failure() const { return failure_; }
    QString errorText() const { return failureText(failure_, target()); }

private:
    bool fail(Failure failure);

    QString path_;
    QString target_;
    QString temporary_;
    int fd_ = -1;
    qint64 written_ = 0;
    Failure failure_ = Failure::None;
};

// Whether the disk that holds path (or would hold it) has no room left.
bool diskFull(const QString& path);

// Writes bytes as the whole content of path; false, with *failure set, when
// the file could not be written (it keeps its old content).
bool writeWhole(const QString& path, const QByteArray& bytes, Failure* failure);

// Tests: the step of every whole-file write that fails from now on, with the
// system error it meets (ENOSPC, EIO, EACCES...); error 0 clears it.
enum class Step { Create, Write, Sync, Rename };
void setFaultForTest(Step step, int error);
// Tests: called after each successful write with the temporary file and the
// bytes written so far (nullptr removes it).
void setWriteObserverForTest(std::function<void(const QString& temporary, qint64 written)> observer);

}  // namespace vesk::file
