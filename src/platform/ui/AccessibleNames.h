#pragma once

#include <QString>

class QWidget;

namespace vesk::ui {

// A name that says which of two alike fields this one is: its own caption
// and, in brackets, the title of what holds it, both as the screen shows
// them: "Qth (Dati stazione)".
QString nameWithin(const QString& caption, const QString& container);

// Names a field by its label (the label whose buddy it is) and the title of
// the group box around it. The label stays its buddy.
void nameByLabelAndGroup(QWidget* field);

}  // namespace vesk::ui
