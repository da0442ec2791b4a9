#pragma once

// What a subsystem plugs into the program: its window kinds, the commands of
// the main menu it supplies, and its codes of the saved desktop. Each
// subsystem folder has one function that declares them all; the main window
// only iterates.

#include "platform/ui/WindowRegistry.h"

#include <QList>
#include <QString>
#include <functional>

namespace vesk::ui {

// A window kind in the saved desktop: a five-character code, written in the
// order of rank.
struct DesktopCode {
    QString code;
    QString kind;
    int rank;
};

class Registry {
public:
    static Registry& instance();

    // A kind of window; its open flag follows its windows.
    void window(const QString& kind, WindowRegistry::Factory factory);
    // A command by name: a main-menu action ("cmLog") or a request another
    // subsystem makes ("PrefixPicker"). nullptr removes it.
    void command(const QString& name, std::function<void()> run);
    void desktopCode(const QString& code, const QString& kind, int rank);

    bool hasCommand(const QString& name) const { return commands_.contains(name); }
    // Runs a command, guarded: an error it lets out is reported there. False
    // when nobody supplied it.
    bool run(const QString& name) const;
    // Sorted by rank.
    QList<DesktopCode> desktopCodes() const;

    // Forgets commands and desktop codes, and resets the window registry (tests).
    void reset();

private:
    QHash<QString, std::function<void()>> commands_;
    QList<DesktopCode> desktop_;
};

}  // namespace vesk::ui
