#pragma once
// The monitor table ("监控表"): a window of its own that lists every watched entry with its name,
// its format, its live value and a cell to write it. It follows the session, as the trend window
// does: its rows are the session's watch list, its values the session's cycles, and adding or
// removing an entry here changes that one list. A write goes out through the main window
// (placeCommand), so that its verdict is the main window's: the same boxes, the same queue, never
// sent twice; a value that does not fit the entry's format is refused here and sends nothing.
//
//   objectName     what it is
//   monitorTable   the table: 名称, 格式, 值, 写入 (the write cell is editable; Enter writes; a
//                  contact's holds set_NAME and reset_NAME, 置位 and 复位)
//   entryEdit      an entry to add, in the --watch form ("DT100:h", "DT30-DT31")
//   addEntry       adds it to the list
//   removeEntry    removes the entries of the selected rows

#include "commands/commands.h"
#include "history/session.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace panel {

class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, FormatColumn, ValueColumn, WriteColumn, kColumns };

    // placeCommand sends an operator command as the main window would; station gives the
    // station the line talks to now.
    MonitorWindow(history::Session& session,
                  std::function<void(const commands::Outcome&)> placeCommand,
                  std::function<int()> station, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    QTableWidget* table() const { return table_; }
    // Writes the text in the write cell of `row` (what Enter in the cell does).
    void writeRow(int row);

public:
    // Message boxes go through here (tests answer them).
    std::function<void(const QString&)> showMessage;

private:
    void showWatchList(const commands::WatchList& list);
    void showSample(const history::CycleSample& sample);
    void addTypedEntries();
    void removeSelectedEntries();

    history::Session& session_;
    std::function<void(const commands::Outcome&)> placeCommand_;
    std::function<int()> station_;
    QTableWidget* table_ = nullptr;
    QLineEdit* entryEdit_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    bool filling_ = false; // the table is being filled: its changes are not the operator's
};

} // namespace panel
