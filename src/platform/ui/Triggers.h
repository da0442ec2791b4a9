#pragma once

#include <QLabel>
#include <QLineEdit>

namespace vesk::ui {

// A label whose caption carries requests: changed() fires when the caption
// is set to a different text, and only then.
class TriggerLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setCaption(const QString& text)
    {
        if (text == text_) return;
        text_ = text;
        setText(text);
        emit changed(text);
    }
    QString caption() const { return text_; }

signals:
    void changed(const QString& text);

private:
    QString text_;
};

// A hidden text box used as a trigger: QLineEdit's textChanged already fires
// only when the text differs, also when code sets it.
class TriggerBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TriggerBox(QWidget* parent = nullptr) : QLineEdit(parent) { setVisible(false); }
};

}  // namespace vesk::ui
