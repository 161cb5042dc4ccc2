#pragma once
// Every message box of the window goes through here, so that tests can answer them.

#include <QString>

class QWidget;

namespace panel {

class MessageSeam {
public:
    virtual ~MessageSeam();
    // A modal box with the text and an OK button; returns once it is dismissed.
    virtual void information(QWidget* parent, const QString& text) = 0;
};

class DialogMessages : public MessageSeam {
public:
    void information(QWidget* parent, const QString& text) override;
};

} // namespace panel
