// Builds the starter database: makedb <seed folder> <output VESK.MDB>
#include "data/DbBuilder.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makedb <seed folder> <output file>\n");
        return 2;
    }
    try {
        vesk::data::buildDatabase(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    } catch (const vesk::db::DbError& e) {
        std::fprintf(stderr, "makedb: %s\n", e.what());
        return 1;
    }
    return 0;
}
