#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vesk::cluster {

// A command-menu file (tnc.mnu, wwconv.mnu): entries of two fields, a menu
// caption and a command text, read with list-input rules: a field in double
// quotes runs to the next quote, an unquoted one to the next comma or line
// end; a line end ends a field, so a blank line is an empty field. At most
// kMaxEntries are read. Blank lines and blanks after the last entry are
// ignored; a file that ends inside an entry is an error (ok false), with the
// entries before it kept.
struct CommandMenu {
    static constexpr int kMaxEntries = 11;
    static constexpr int kSlots = 16;
    struct Entry {
        QString caption, command;
    };
    QList<Entry> entries;
    bool ok = true;
    bool found = true;  // false: no such file

    static CommandMenu parse(const QByteArray& content);
    // The file of this name in the folder (name matched without regard to case).
    static CommandMenu read(const QString& folder, const QString& name);
};

// The file of this name in the folder, matching each part of a relative name
// without regard to case ("\" separates parts too); "" when there is none or
// the name leaves the folder.
QString findInFolder(const QString& folder, const QString& name);

}  // namespace vesk::cluster
