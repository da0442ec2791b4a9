#include "app/Registrations.h"
#include "app/Vesk.h"
#include "common/Routines.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Translations.h"

int main(int argc, char** argv)
{
    vesk::ui::GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    QCoreApplication::setApplicationName(QStringLiteral("Vesk"));
    vesk::ui::installQtTranslations(app);
    vesk::ui::setErrorReporter(vesk::ReportFailure);
    vesk::registerAll();
    vesk::Vesk main;
    if (!main.load(QCoreApplication::applicationDirPath())) return 1;
    main.show();
    return app.exec();
}
