#include "platform/file/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

namespace vesk::file {

namespace {

struct Fault {
    Step step = Step::Create;
    int error = 0;
};

Fault& fault()
{
    static Fault f;
    return f;
}

std::function<void(const QString&, qint64)>& observer()
{
    static std::function<void(const QString&, qint64)> o;
    return o;
}

// The error a test set for this step, else 0.
int injected(Step step) { return fault().error != 0 && fault().step == step ? fault().error : 0; }

Failure writeFailureOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Failure::DiskFull;
    case EROFS: return Failure::Folder;
    default: return Failure::IoError;
    }
}

Failure createFailureOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return Failure::DiskFull;
    case EIO: return Failure::IoError;
    default: return Failure::Folder;  // EACCES, EPERM, EROFS, ENOENT...
    }
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Why a file written by another program came out short: a full disk, or else
// a disk that failed.
Failure shortFileFailure(const QString& path) { return diskFull(path) ? Failure::DiskFull : Failure::IoError; }

// Links followed before a path is taken for a loop of links.
constexpr int kMaxLinks = 40;

// The temporary file of a write to file: beside it, its name, ".vesk-", six
// hexadecimal digits and ".tmp". The one place that makes the names.
QString temporaryNameOf(const QString& file, quint32 number)
{
    return QStringLiteral("%1.vesk-%2.tmp").arg(file).arg(number & 0xffffff, 6, 16, QLatin1Char('0'));
}

// The name of the file a temporary file is of; "" for any other name.
QString temporaryOwner(const QString& name)
{
    if (!name.endsWith(QLatin1String(".tmp")) || !name.contains(QLatin1String(".vesk-"))) return QString();
    static const QRegularExpression form(QStringLiteral("^(.+)\\.vesk-[0-9a-f]{6}\\.tmp$"));
    const QRegularExpressionMatch m = form.match(name);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The symbolic links of a folder and the files that may be temporary files
// (see temporaryOwner), by name, read without looking at the other files: a
// folder a link leads to may hold many.
void forEachLinkOrTemporary(const QString& folder, const std::function<void(const QString& name, bool link)>& visit)
{
    DIR* dir = ::opendir(encoded(folder).constData());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        const size_t n = std::strlen(name);
        const bool temporary = n > 4 && std::strcmp(name + n - 4, ".tmp") == 0 && std::strstr(name, ".vesk-");
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            link = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        }
        if (link || temporary) visit(QFile::decodeName(name), link);
    }
    ::closedir(dir);
}

// Removes a temporary file left by a write that ended without finishing: a
// plain file whose lock no write holds any more.
bool removeLeftover(const QString& path)
{
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = left && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

QString resolvedPath(const QString& path)
{
    const QString start = QFileInfo(path).absoluteFilePath();
    QString current = start;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(encoded(current).constData(), buffer, sizeof buffer);
        if (n < 0 || n >= ssize_t(sizeof buffer)) return current;  // no link: the file written
        const QString named = QFile::decodeName(QByteArray(buffer, int(n)));
        const QString joined =
            QDir::isAbsolutePath(named) ? named : QFileInfo(current).absolutePath() + QLatin1Char('/') + named;
        // The folder as the system finds it (its own links and ".." followed);
        // the last name is looked at again in the next round.
        const QFileInfo info(joined);
        const QString folder = QFileInfo(info.path()).canonicalFilePath();
        current = folder.isEmpty() || info.fileName().isEmpty() ? QDir::cleanPath(joined)
                                                                : folder + QLatin1Char('/') + info.fileName();
    }
    return start;
}

void syncFolder(const QString& folder)
{
    const int dir = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

bool isTemporaryName(const QString& name) { return !temporaryOwner(name).isEmpty(); }

QStringList removeInterruptedWrites(const QString& folder)
{
    QStringList removed;
    const QDir dir(folder);
    const QString here = QFileInfo(folder).canonicalFilePath();
    QHash<QString, QSet<QString>> linked;  // folder of the files the links name: their names
    forEachLinkOrTemporary(folder, [&](const QString& name, bool link) {
        const QString path = dir.filePath(name);
        if (link) {
            // A write through the link puts its temporary file beside the file named.
            const QFileInfo target(resolvedPath(path));
            const QString where = QFileInfo(target.path()).canonicalFilePath();
            if (!where.isEmpty() && where != here) linked[where].insert(target.fileName());
        } else if (isTemporaryName(name) && removeLeftover(path)) {
            removed << path;
        }
    });
    // There only the temporary files of those files: the rest of the folder is not ours.
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        const QDir beside(it.key());
        forEachLinkOrTemporary(it.key(), [&](const QString& name, bool link) {
            if (link || !it.value().contains(temporaryOwner(name))) return;
            if (removeLeftover(beside.filePath(name))) removed << beside.filePath(name);
        });
    }
    return removed;
}

bool diskFull(const QString& path)
{
    struct statvfs fs {};
    return ::statvfs(encoded(QFileInfo(path).absolutePath()).constData(), &fs) == 0 && fs.f_bavail == 0;
}

QString failureText(Failure failure, const QString& path)
{
    const QString where = QDir::toNativeSeparators(path);
    switch (failure) {
    case Failure::None: return QString();
    case Failure::ReadOnly:
        return QStringLiteral(
                   "Impossibile salvare: il file è di sola lettura (%1). Togliere la sola lettura al file e riprovare.")
            .arg(where);
    case Failure::DiskFull:
        return QStringLiteral("Impossibile salvare: il disco è pieno (%1). Liberare spazio e riprovare.").arg(where);
    case Failure::IoError:
        return QStringLiteral(
                   "Impossibile salvare: errore di lettura/scrittura del disco (%1). Controllare il disco e riprovare.")
            .arg(where);
    case Failure::Folder:
        return QStringLiteral(
                   "Impossibile salvare: non si può scrivere nella cartella del file (%1). Controllare i permessi "
                   "della cartella e riprovare.")
            .arg(where);
    }
    return QString();
}

WholeFile::WholeFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {}

WholeFile::~WholeFile() { discard(); }

bool WholeFile::fail(Failure failure)
{
    failure_ = failure;
    discard();
    return false;
}

bool WholeFile::open()
{
    discard();
    failure_ = Failure::None;
    written_ = 0;
    // A symbolic link stays: the file it names is the one replaced.
    target_ = resolvedPath(path_);
    struct stat link {};
    if (::lstat(encoded(target_).constData(), &link) == 0 && S_ISLNK(link.st_mode)) return fail(Failure::Folder);
    struct stat old {};
    const bool exists = ::stat(encoded(target_).constData(), &old) == 0;
    if (exists && ::access(encoded(target_).constData(), W_OK) != 0 && errno == EACCES) return fail(Failure::ReadOnly);
    if (const int error = injected(Step::Create)) return fail(createFailureOf(error));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryNameOf(target_, QRandomGenerator::global()->generate());
        fd_ = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            // Held while the file is written: the clean-up at start leaves it.
            ::flock(fd_, LOCK_EX | LOCK_NB);
            // The new file keeps the old one's permissions.
            if (exists) ::fchmod(fd_, old.st_mode & 07777);
            return true;
        }
        if (errno != EEXIST) return fail(createFailureOf(errno));
    }
    return fail(Failure::Folder);
}

bool WholeFile::write(const char* data, qint64 size)
{
    if (fd_ < 0) return false;
    if (const int error = injected(Step::Write)) return fail(writeFailureOf(error));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(writeFailureOf(n < 0 ? errno : ENOSPC));
        done += n;
    }
    written_ += size;
    if (observer()) observer()(temporary_, written_);
    return true;
}

bool WholeFile::commit(const QByteArray& tail)
{
    if (fd_ < 0) return false;
    if (!tail.isEmpty()) {
        // A program that wrote the file by name: its end must be there.
        if (const int error = injected(Step::Write)) return fail(writeFailureOf(error));
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return fail(Failure::IoError);
        const qint64 size = st.st_size;
        QByteArray end(int(std::min<qint64>(size, 1024)), '\0');
        const int readFd = ::open(encoded(temporary_).constData(), O_RDONLY | O_CLOEXEC);
        const bool read =
            readFd >= 0 && ::pread(readFd, end.data(), size_t(end.size()), size - end.size()) == end.size();
        if (readFd >= 0) ::close(readFd);
        if (!read || !end.trimmed().endsWith(tail)) return fail(shortFileFailure(temporary_));
    }
    int error = injected(Step::Sync);
    if (error == 0 && ::fsync(fd_) != 0) error = errno;
    if (error != 0) return fail(writeFailureOf(error));
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(writeFailureOf(errno));
    error = injected(Step::Rename);
    if (error == 0 && ::rename(encoded(temporary_).constData(), encoded(target_).constData()) != 0) error = errno;
    if (error != 0)
        return fail(error == ENOSPC ? Failure::DiskFull : error == EIO ? Failure::IoError : Failure::Folder);
    temporary_.clear();
    syncFolder(QFileInfo(target_).absolutePath());
    return true;
}

void WholeFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) ::unlink(encoded(temporary_).constData());
    temporary_.clear();
}

bool writeWhole(const QString& path, const QByteArray& bytes, Failure* failure)
{
    WholeFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (failure) *failure = file.failure();
    return ok;
}

void setFaultForTest(Step step, int error) { fault() = Fault{step, error}; }

void setWriteObserverForTest(std::function<void(const QString&, qint64)> o) { observer() = std::move(o); }

}  // namespace vesk::file
