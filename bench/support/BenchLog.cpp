#include "BenchLog.h"

#include "GenLog.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vesk::bench {

QString prepareLog(const QString& folder, const char* starterDb)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir(folder).filePath("settings"));
    const QString path = QDir(folder).filePath("VESK.MDB");
    const char* given = std::getenv("VESK_BENCH_DB");
    if (given && *given) {
        if (!QFile::copy(QString::fromLocal8Bit(given), path))
            throw std::runtime_error(std::string("cannot copy ") + given);
    } else {
        const char* n = std::getenv("VESK_BENCH_N");
        const auto r =
            genlog::generate(starterDb, path.toStdString(), n && *n ? std::atoll(n) : 1000000, 1, genlog::benchShape());
        std::printf("Generated %lld QSOs in %.1f s\n", r.count, r.seconds);
    }
    return path;
}

}  // namespace vesk::bench
