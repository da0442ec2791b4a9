#pragma once

#include <memory>

#include "log/QslLabels.h"

#include <QWidget>

class QLabel;
class QSlider;

namespace Ui {
class StampaQsl;
}

namespace vesk {

// The QSL label window: the sheet layout on seven sliders, the label kinds,
// and printing the labels of the QSOs whose card is due.
class StampaQsl : public QWidget {
    Q_OBJECT
public:
    explicit StampaQsl(QWidget* parent = nullptr);
    ~StampaQsl() override;

    // The layout as the sliders set it.
    qsl::LabelLayout layout() const;
    void SaveLabelLayout();
    void PrintLabels();

    std::unique_ptr<Ui::StampaQsl> ui;

private:
    QSlider* slider(int i) const;
    QLabel* valueLabel(int i) const;
    void refreshValue(int i);
};

// Registers the window kind kinds::StampaQsl.
void registerQslLabelWindow();

}  // namespace vesk
