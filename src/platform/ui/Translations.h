#pragma once

class QCoreApplication;

namespace vesk::ui {

// Loads Qt's own Italian texts (standard buttons, file and print dialogs)
// from Qt's translations folder into app. False when the catalogue is
// missing: Qt's texts then stay English.
bool installQtTranslations(QCoreApplication& app);

}  // namespace vesk::ui
