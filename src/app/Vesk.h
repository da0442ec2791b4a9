#pragma once

#include "platform/help/Help.h"

#include <QMainWindow>
#include <functional>

class QLineEdit;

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

// Menu commands supplied by other parts of the program, by action name.
// An item without a command does nothing.
namespace menu {
void setCommand(const QString& action, std::function<void()> command);
bool hasCommand(const QString& action);
}  // namespace menu

// The saved desktop.
struct DesktopCode {
    const char* code;
    bool* open;
    const QString* kind;
};
const QList<DesktopCode>& desktopCodes();
void SaveDesktop();
void LoadDesktop();

class Vesk : public QMainWindow {
    Q_OBJECT
public:
    explicit Vesk(QWidget* parent = nullptr);
    ~Vesk() override;
    static Vesk* instance();

    // Start-up; false, after telling the operator, when the program cannot start.
    bool load(const QString& executableFolder);
    // The program folder for the folder of the executable.
    static QString programFolderFor(const QString& executableFolder);

    void runMenu(const QString& action);
    QAction* action(const QString& name) const;

    Ui::Vesk* ui;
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
    HiddenForm* hidden_ = nullptr;
};

}  // namespace vesk
