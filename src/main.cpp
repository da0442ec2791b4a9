#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk"));
    const QString folder = QCoreApplication::applicationDirPath();
    std::unique_ptr<vesk::db::Database> db;
    try {
        db = vesk::db::Database::open(QDir(folder).filePath(QStringLiteral("VESK.MDB")));
    } catch (const vesk::db::DbError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Vesk"), QStringLiteral(" %1 - %2").arg(e.number()).arg(e.text()));
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Vesk"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
