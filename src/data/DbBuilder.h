#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::data {

// Parses CSV text (RFC 4180: quoted fields, doubled quotes, CR LF or LF).
std::vector<QStringList> parseCsv(const QString& text);

// Builds a database file from the schema and, when seedDir is not empty, the
// seed files <Table>.csv found there (first line: column names; an empty
// field is '' in text columns and Null elsewhere). Replaces out. Used by the
// build and by tests: the program itself never creates a database.
void buildDatabase(const QString& out, const QString& seedDir = QString());

// The schema text.
QString schemaSql();

}  // namespace vesk::data
