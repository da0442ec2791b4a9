#include "app/Registrations.h"
#include "app/Vesk.h"
#include "platform/ui/Translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk"));
    vesk::ui::installQtTranslations(app);
    vesk::registerAll();
    vesk::Vesk main;
    if (!main.load(QCoreApplication::applicationDirPath())) return 1;
    main.show();
    return app.exec();
}
