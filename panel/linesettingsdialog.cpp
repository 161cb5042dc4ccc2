/*
 * Builds a small form for station, rate and gap, filled from the current line, and checks it when
 * OK is pressed. OK reaches the overridden accept, which parses the three texts and then either
 * shows the words from refusal under the form or stores the values in line_ and closes. Since
 * line_ starts as the current line and changes only once the three entries pass, line() can be
 * read after either button.
 */
#include "panel/linesettingsdialog.h"

#include "lineoptions/options.h"
#include "protocol/frame.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace panel {

namespace {

// A field with what it takes written beside it.
QWidget* withNote(QWidget* field, const QString& note) {
    // Made without a parent: adding it to the form puts it under the dialog, which then deletes
    // it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    layout->addWidget(new QLabel(note));
    layout->addStretch();
    return row;
}

} // namespace

LineSettingsDialog::LineSettingsDialog(const LineChoice& current, QWidget* parent)
    : QDialog(parent), line_(current) {
    setObjectName(QStringLiteral("LineSettingsDialog"));
    setWindowTitle(tr("通讯设置"));

    stationBox_ = new QLineEdit(QString::number(current.station));
    stationBox_->setObjectName(QStringLiteral("stationBox"));
    stationBox_->setMaxLength(7);
    rateList_ = new QComboBox;
    rateList_->setObjectName(QStringLiteral("rateList"));
    rateList_->setEditable(true);
    // Enter on a typed rate must not add it to the list, which offers just the rates of the
    // option.
    rateList_->setInsertPolicy(QComboBox::NoInsert);
    for (const int rate : lineoptions::baudRates()) {
        rateList_->addItem(QString::number(rate));
    }
    // On an editable list this sets the text even when no item matches, so an unlisted current
    // rate still shows.
    rateList_->setCurrentText(QString::number(current.baud));
    gapBox_ = new QLineEdit(QString::number(current.gapMs));
    gapBox_->setObjectName(QStringLiteral("gapBox"));
    gapBox_->setMaxLength(7);
    // Measured after the rates are added, because the list's size hint depends on its items.
    const int boxWidth = rateList_->sizeHint().width();
    stationBox_->setFixedWidth(boxWidth);
    gapBox_->setFixedWidth(boxWidth);

    auto* form = new QFormLayout;
    form->addRow(
        tr("站号："),
        withNote(stationBox_,
                 QStringLiteral("%1–%2").arg(protocol::kFirstStation).arg(protocol::kLastStation)));
    form->addRow(tr("波特率："), withNote(rateList_, tr("8 位数据、奇校验、1 位停止位")));
    form->addRow(tr("间隔："),
                 withNote(gapBox_, tr("毫秒（0–%1）").arg(lineoptions::kLongestGapMs)));

    refusal_ = new QLabel;
    refusal_->setObjectName(QStringLiteral("refusal"));
    refusal_->setWordWrap(true);
    refusal_->setTextFormat(Qt::PlainText);
    QPalette red = refusal_->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    refusal_->setPalette(red);
    refusal_->hide();
    // A refusal speaks of the entries as they were: an edit makes it old.
    for (QLineEdit* box : {stationBox_, rateList_->lineEdit(), gapBox_}) {
        connect(box, &QLineEdit::textEdited, refusal_, &QWidget::hide);
    }

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->setObjectName(QStringLiteral("buttons"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &LineSettingsDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &LineSettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addWidget(buttons_);
    // The dialog follows its size hint, so it grows when a refusal appears and shrinks when it is
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    stationBox_->setFocus();
    stationBox_->selectAll();
}

QString LineSettingsDialog::refusal(Field field) {
    switch (field) {
    case Field::Station:
        return tr("站号须为 %1 至 %2 的整数。")
            .arg(protocol::kFirstStation)
            .arg(protocol::kLastStation);
    case Field::Rate: {
        QStringList rates;
        for (const int rate : lineoptions::baudRates()) {
            rates << QString::number(rate);
        }
        // The last rate is split off to stand after the "或": 9600, 19200 and 38400 would read
        // "9600、19200 或 38400". takeLast needs a non-empty list, so there must be at least one
        // rate.
        const QString last = rates.takeLast();
        return tr("波特率须为 %1 或 %2。").arg(rates.join(tr("、")), last);
    }
    case Field::Gap:
        return tr("间隔须为 0 至 %1 毫秒的整数。").arg(lineoptions::kLongestGapMs);
    }
    return {};
}

void LineSettingsDialog::accept() {
    // Each as its option reads it: the same entry is good here and on the command line.
    const auto station = lineoptions::readStation(stationBox_->text());
    const auto baud = lineoptions::readBaud(rateList_->currentText());
    const auto gap = lineoptions::readGap(gapBox_->text());
    const auto refuse = [this](Field field, QWidget* box) {
        refusal_->setText(refusal(field));
        refusal_->show();
        box->setFocus();
        // The station and gap boxes are line edits; the rate list is not, so its text is selected
        // separately through lineEdit().
        if (auto* edit = qobject_cast<QLineEdit*>(box)) {
            edit->selectAll();
        }
    };
    // Checked in the order of the form, one refusal at a time: with station and gap both bad, the
    // station is named first and the gap at the next OK.
    if (!station) {
        refuse(Field::Station, stationBox_);
        return;
    }
    if (!baud) {
        refuse(Field::Rate, rateList_);
        rateList_->lineEdit()->selectAll();
        return;
    }
    if (!gap) {
        refuse(Field::Gap, gapBox_);
        return;
    }
    // The values go in by position, so their order must stay that of LineChoice's fields: station,
    // baud, gapMs.
    line_ = {*station, *baud, *gap};
    QDialog::accept();
}

} // namespace panel
