#pragma once

#include "platform/help/Help.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QLineEdit;
class QLockFile;

namespace Ui {
class Vesk;
}

namespace vesk {

// Never shown; carries what other windows borrow.
class HiddenForm : public QWidget {
public:
    HiddenForm() { setObjectName(QStringLiteral("HiddenForm")); }
    HelpBrowser cmHelp;
    QString report1DataFile;  // the report engine's data file
};

namespace ui {
class Registry;
}

// The saved desktop: the codes the subsystems declared, of the open windows.
void SaveDesktop();
void LoadDesktop();

// The main window's own commands (desktop) and the database utilities.
void registerApp(ui::Registry& registry);

class Vesk : public QMainWindow {
    Q_OBJECT
public:
    explicit Vesk(QWidget* parent = nullptr);
    ~Vesk() override;
    static Vesk* instance();

    // Start-up; false, after telling the operator, when the program cannot
    // start: a log that does not open, or another Vesk on the same folder.
    bool load(const QString& executableFolder);
    // The program folder for the folder of the executable.
    static QString programFolderFor(const QString& executableFolder);

    // Runs the command a subsystem supplied for a menu action; an item
    // without one does nothing.
    void runMenu(const QString& action);
    QAction* action(const QString& name) const;

    std::unique_ptr<Ui::Vesk> ui;
    QWidget* PicBuf1;
    QLineEdit* HDisplayMappa;
    HiddenForm* holder() const { return hidden_; }

signals:
    // A map request arrived through HDisplayMappa.
    void mapRequested(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Takes the program folder's lock; false, after saying so, when another
    // Vesk holds it.
    bool lockFolder();

    HiddenForm* hidden_ = nullptr;
    // Held while the log is open: one Vesk per program folder.
    std::unique_ptr<QLockFile> folderLock_;
};

}  // namespace vesk
