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
    // A modal box with the text, Yes and No; true for Yes. A seam that cannot ask says No.
    virtual bool question(QWidget* parent, const QString& text);
};

class DialogMessages : public MessageSeam {
public:
    void information(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text) override;
};

} // namespace panel
