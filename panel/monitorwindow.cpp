/*
 * Shows the session's watch list as a table, fills in values as cycles complete and turns typed
 * values or button presses into write commands. Adding and removing never touch the table
 * directly: they hand a new list to the session, whose watchListChanged signal brings it back to
 * showWatchList. A table row number doubles as the index into the watch list and into a sample's
 * values, so the three must keep the same order. filling_ is raised while code changes cells, so
 * that the itemChanged handler does not take those changes for the operator's.
 */
#include "panel/monitorwindow.h"

#include "commands/entries.h"
#include "wording/historytexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace panel {
namespace {

// An entry's format as the --watch form writes it after its name: ":h", ":d32", or nothing.
QString formatText(const commands::WatchEntry& entry) {
    // The list text of a single entry starts with its name, so cutting off the name's length
    // leaves the format: "DT100:h" gives ":h", and an entry written as its bare name gives an
    // empty text.
    return commands::watchListText({entry}).mid(entry.name().size());
}

} // namespace

MonitorWindow::MonitorWindow(history::Session& session,
                             std::function<void(const commands::Outcome&)> placeCommand,
                             std::function<int()> station, QWidget* parent)
    : QWidget(parent), session_(session), placeCommand_(std::move(placeCommand)),
      station_(std::move(station)) {
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("监控表"));
    showMessage = [this](const QString& text) { QMessageBox::warning(this, tr("监控表"), text); };

    // Sorting stays off, as it is by default: a sorted table would break the match between rows
    // and list indexes, and a write would go to another entry.
    table_ = new QTableWidget(0, kColumns);
    table_->setObjectName(QStringLiteral("monitorTable"));
    table_->setHorizontalHeaderLabels({tr("名称"), tr("格式"), tr("值"), tr("写入")});
    table_->verticalHeader()->hide();
    // Names and formats are short; the value and the write cell share what is left.
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(FormatColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(WriteColumn, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // The write cell's edit ends with Enter: the value goes out then, once.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also comes for changes made by code, hence the filling_ test. A cell left
        // blank or holding just spaces sends nothing, so opening an edit and leaving it empty does
        // no harm.
        if (!filling_ && item->column() == WriteColumn && !item->text().trimmed().isEmpty()) {
            writeRow(item->row());
        }
    });

    entryEdit_ = new QLineEdit;
    entryEdit_->setObjectName(QStringLiteral("entryEdit"));
    entryEdit_->setPlaceholderText(QStringLiteral("DT100:h"));
    connect(entryEdit_, &QLineEdit::returnPressed, this, &MonitorWindow::addTypedEntries);
    addButton_ = new QPushButton(tr("添加"));
    addButton_->setObjectName(QStringLiteral("addEntry"));
    connect(addButton_, &QPushButton::clicked, this, &MonitorWindow::addTypedEntries);
    removeButton_ = new QPushButton(tr("删除"));
    removeButton_->setObjectName(QStringLiteral("removeEntry"));
    connect(removeButton_, &QPushButton::clicked, this, &MonitorWindow::removeSelectedEntries);

    auto* bar = new QHBoxLayout;
    bar->addWidget(entryEdit_, 1);
    bar->addWidget(addButton_);
    bar->addWidget(removeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(bar);
    resize(480, 420);

    // The signal tells of later changes only, so the list the session already has is shown once by
    // hand.
    showWatchList(session_.watchList());
    connect(&session_, &history::Session::watchListChanged, this, &MonitorWindow::showWatchList);
    connect(&session_, &history::Session::cycleCompleted, this, &MonitorWindow::showSample);
}

MonitorWindow::~MonitorWindow() = default;

void MonitorWindow::showWatchList(const commands::WatchList& list) {
    filling_ = true;
    table_->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const commands::WatchEntry& e = list[static_cast<std::size_t>(row)];
        auto* name = new QTableWidgetItem(e.name());
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        auto* format = new QTableWidgetItem(formatText(e));
        format->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        auto* value = new QTableWidgetItem;
        value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The table owns the items and deletes the ones they replace. A list change therefore
        // blanks the values until the next cycle brings them again, and drops a text still waiting
        // in a write cell.
        table_->setItem(row, NameColumn, name);
        table_->setItem(row, FormatColumn, format);
        table_->setItem(row, ValueColumn, value);
        auto* write = new QTableWidgetItem;
        // A new item is editable by default, and that is what lets a value be typed here; the
        // name, format and value items above give up that flag.
        write->setToolTip(wording::HistoryTexts::formatTakes(e.format));
        table_->setItem(row, WriteColumn, write);
        if (e.isContact()) { // a contact is set or reset, as in the main window
            write->setFlags(Qt::ItemIsEnabled);
            auto* buttons = new QWidget;
            auto* layout = new QHBoxLayout(buttons);
            layout->setContentsMargins(2, 0, 2, 0);
            for (const bool on : {true, false}) {
                auto* b = new QPushButton(on ? tr("置位") : tr("复位"));
                b->setObjectName((on ? QStringLiteral("set_") : QStringLiteral("reset_")) +
                                 e.name());
                // The capture copies e, though e is a reference, so the button keeps its own entry
                // after the list has changed. station_ is asked at the click, not now, so the
                // command goes to the station in use at that moment.
                connect(b, &QPushButton::clicked, this, [this, e, on] {
                    placeCommand_(commands::writeEntry(e, on ? u"1" : u"0", station_()));
                });
                layout->addWidget(b);
            }
            table_->setCellWidget(row, WriteColumn, buttons);
        }
    }
    filling_ = false;
}

void MonitorWindow::showSample(const history::CycleSample& sample) {
    const commands::WatchList& list = session_.watchList();
    filling_ = true;
    // Bounded by both counts: with 5 rows and a sample of 3 values, rows 0 to 2 are updated and
    // the others keep what they show.
    for (int row = 0; row < table_->rowCount() && row < static_cast<int>(sample.watched.size());
         ++row) {
        QTableWidgetItem* cell = table_->item(row, ValueColumn);
        const std::optional<qint64>& v = sample.watched[static_cast<std::size_t>(row)];
        // Say a cell reads 12, then a cycle brings no value, then one brings 13: the 12 stays but
        // turns grey with a tooltip, and the 13 restores the normal colour and clears the tooltip.
        // A cell that has shown no value yet stays blank and unmarked.
        if (v) {
            cell->setText(
                commands::watchedValueText(list[static_cast<std::size_t>(row)].format, *v));
            cell->setForeground(palette().text());
            cell->setToolTip(QString());
        } else if (!cell->text().isEmpty()) {
            // Not read this cycle: the last value stays, marked as no longer confirmed.
            cell->setForeground(palette().placeholderText());
            cell->setToolTip(tr("本周期未读到：显示的是上次读到的值。"));
        }
    }
    filling_ = false;
}

void MonitorWindow::writeRow(int row) {
    const commands::WatchList& list = session_.watchList();
    // This method is public, so the row may come from outside the table's own signal; with 3
    // entries, anything but 0 to 2 is ignored.
    if (row < 0 || row >= static_cast<int>(list.size())) {
        return;
    }
    QTableWidgetItem* cell = table_->item(row, WriteColumn);
    const commands::Outcome outcome =
        commands::writeEntry(list[static_cast<std::size_t>(row)], cell->text(), station_());
    // A refused value stops here and never reaches placeCommand_; the message is built from the
    // same entry and text that were tried.
    if (outcome.refusal) {
        showMessage(
            wording::HistoryTexts::valueRefused(list[static_cast<std::size_t>(row)], cell->text()));
        table_->setCurrentItem(cell);
        return; // the text stays, to be mended
    }
    placeCommand_(outcome);
    // Clearing the cell fires itemChanged again, from inside the handler that led here when Enter
    // was pressed.
    filling_ = true;
    cell->setText(QString()); // sent: the value cell shows what the PLC then holds
    filling_ = false;
}

void MonitorWindow::addTypedEntries() {
    const commands::WatchParse parsed = commands::parseWatchList(entryEdit_->text());
    if (!parsed.list) {
        showMessage(wording::HistoryTexts::watchRefusal(*parsed.refusal));
        return;
    }
    // Works on a copy, so a refusal below leaves the session's list as it was. An entry equal to
    // one already present is skipped, and new ones go to the end, which keeps the existing rows in
    // place.
    commands::WatchList list = session_.watchList();
    for (const commands::WatchEntry& e : *parsed.list) {
        if (std::find(list.begin(), list.end(), e) == list.end()) {
            list.push_back(e);
        }
    }
    // The whole list is checked again: an entry may overlap one already watched.
    const commands::WatchParse whole = commands::parseWatchList(commands::watchListText(list));
    if (!whole.list) {
        showMessage(wording::HistoryTexts::watchRefusal(*whole.refusal));
        return;
    }
    session_.setWatchList(*whole.list);
    // Cleared only on success: after either refusal the typed text is still there to be corrected.
    entryEdit_->clear();
}

void MonitorWindow::removeSelectedEntries() {
    QSet<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.insert(index.row());
    }
    if (rows.isEmpty()) {
        return;
    }
    // The kept entries go into a new list because before refers to the session's own one and must
    // not change while it is being indexed. With 4 entries and rows 1 and 3 selected, entries 0
    // and 2 remain in that order; selecting every row hands over an empty list.
    commands::WatchList list;
    const commands::WatchList& before = session_.watchList();
    for (int row = 0; row < static_cast<int>(before.size()); ++row) {
        if (!rows.contains(row)) {
            list.push_back(before[static_cast<std::size_t>(row)]);
        }
    }
    session_.setWatchList(list);
}

} // namespace panel
