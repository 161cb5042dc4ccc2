#pragma once
// The window: its controls, the start-up sequence and the operator's commands. The exchange with
// the PLC lives in the scheduler; the window tells it what the operator chose and shows what it
// reports, in the window's words.

#include "commands/commands.h"
#include "exchange/scheduler.h"
#include "history/session.h"
#include "link/line.h"
#include "link/portmap.h"
#include "panel/linesettingsdialog.h"
#include "panel/messages.h"
#include "panel/portkeeper.h"
#include "panel/settings.h"
#include "panel/ui/controls.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;

namespace panel {
class MonitorWindow;
class PlcInfoWindow;
class TrendWindow;

class PanelWindow : public QWidget, public exchange::ExchangeView {
    Q_OBJECT
public:
    using PortMap = PortKeeper::PortMap; // host device path of Com n, empty if none

    PanelWindow(std::unique_ptr<linklayer::LineDevice> device, PortMap portMap,
                MessageSeam& messages, QWidget* parent = nullptr);
    ~PanelWindow() override;

    // What start() sets up: the remembered choices, with what the command line gave in their
    // place. A port given on the command line is not written back, even when chosen again.
    void setChoices(const Choices& choices, bool portFromCommandLine = false);
    // Where the operator's choices are saved as they are made; none: they are not kept.
    void setSettings(Settings* settings) { settings_ = settings; }
    // Where a USB adapter's stable name is found (/dev/serial/by-id unless a test says).
    void setByIdFolder(const QString& folder) { byIdFolder_ = folder; }

    // Start-up: fills the lists, sets the timeout, the options, the station, the rate and the
    // gap, starts polling, opens the chosen port (Com1 unless told).
    void start();

    // The operator's choices and commands. The port chosen is handed to the port keeper, which
    // opens it and keeps it open.
    void openChosenPort();
    void applyChosenTimeout();
    void switchToRun();
    void switchToProg();
    void setContact();
    void resetContact();
    void queryContact();
    void readRegister();
    void writeRegister();

    // The trend window, made at start so that its history begins with the program.
    void showTrend();
    TrendWindow* trend() const { return trend_.get(); }
    // The monitor table (Ctrl+M): every watched entry, its value and a cell to write it.
    void showMonitor();
    MonitorWindow* monitor() const { return monitor_.get(); }
    // The PLC's identity and health (panel/panelinfo.cpp): "PLC信息" (Ctrl+I), read through the
    // request slot while it is open; the note beside the link status while the mode poll's reply
    // carries an error flag; "查找PLC…" of the port box's menu, which lets the port go while it
    // searches, then takes it again with what was found if the operator chooses it.
    void showPlcInfo();
    PlcInfoWindow* plcInfo() const { return plcInfo_.get(); }
    QLabel* errorNote() const { return errorNote_; }
    void findPlc();

    // "记录到文件…" of the context menu: the file asked for, then the record started, or a box.
    void chooseRecordFile();

    // "通讯设置…" of the window's and the port box's menus: the dialog, window-modal, with the
    // exchange going on under it; OK applies its line (setLine).
    void chooseLineSettings();
    // The station, rate and gap of the line, kept in the settings. A frame on the line is left
    // to end (its reply or its timeout); the line then changes before the next frame goes out,
    // and the port is reopened with the new rate.
    void setLine(const LineChoice& chosen);
    // The line chosen: the one in use, or the one to be used from the next frame on.
    LineChoice lineChoice() const { return {choices_.station, choices_.baud, choices_.gapMs}; }

    // The contact type chosen: "X", "Y" or "R".
    QString contactType() const;

    // ExchangeView
    void setLinkStatus(exchange::LinkStatus status) override;
    void setActivityLamp(bool on) override;
    void showPoll(const protocol::PollDisplay& display) override;
    void showReply(const exchange::Request& request, const QString& reply) override;
    void reportFailure(const exchange::Request& request, exchange::Failure failure,
                       int errorCode) override;
    void showWatched(int frame, const std::optional<QList<quint16>>& words) override;
    void pollUnanswered(int step) override;
    void watchedRefused(int frame, int errorCode) override;

    // The words of the link status.
    static QString linkStatusText(exchange::LinkStatus status);
    // The port list's tooltip of one entry ("Com1", or a target): the device behind it and what
    // the host says of it, "Com1: /dev/ttyUSB0 — FT232R USB UART (FTDI, A50285BI)".
    static QString portToolTip(const QString& entry, const QString& device,
                               const linklayer::PortFacts& facts);
    // Index of the port list's entry for a target given at start, past Com1..Com10.
    static constexpr int kTargetEntry = 10;
    // The window is painted at most once in this time (50 a second): on a fast line the replies
    // come three times faster than a screen shows them.
    static constexpr int kShortestPaintMs = 20;

    ui::Controls ui;
    linklayer::Line line;
    exchange::Scheduler scheduler;
    PortKeeper portKeeper;

    // The watch list, the cycle and the record: the trend window follows the same object.
    history::Session session;

    static const QColor kLampOn;
    static const QColor kLampOff;
    static const QColor kModeLit;

    QAction* trendAction = nullptr;        // 趋势 (Ctrl+T), in the context menu
    QAction* monitorAction = nullptr;      // 监控表 (Ctrl+M)
    QAction* recordAction = nullptr;       // 记录到文件…
    QAction* stopRecordAction = nullptr;   // 停止记录
    QAction* lineSettingsAction = nullptr; // 通讯设置…, also in the port box's menu
    QAction* plcInfoAction = nullptr;      // PLC信息 (Ctrl+I)
    QAction* findPlcAction = nullptr;      // 查找PLC…, in the port box's menu

    // The plant network's note after the window's title (none: the title alone), and its box.
    void showNetworkNote(const QString& note);
    void showNetworkBox(const QString& text) { showMessage(text); }

signals:
    // A request another placer numbered (exchange::Request::ticket) ended: its reply or its
    // failure, for that placer (the plant network's bridge) and not for the window's boxes.
    void remoteReplied(const exchange::Request& request);
    void remoteFailed(const exchange::Request& request, exchange::Failure failure, int errorCode);
    // The link status, when it changes.
    void linkStatusChanged(exchange::LinkStatus status);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The session's frames to the scheduler, its list to the settings, its record to the menu.
    void syncWatchedFrames();
    void watchListChanged(const commands::WatchList& list);
    void showRecording(const QString& path);
    void recordEnded(const QString& path, history::RecordEnd why,
                     const history::RecordFailure& failure);
    void startRecordWithBox(const QString& path);
    void contactCommand(commands::ContactAction action);
    void refreshPortToolTips();
    // Moves another top-level window beside this one, on the same screen where it fits.
    void placeBeside(QWidget* other) const;
    // Shows `other`, placed beside this window the first time, in front.
    void showBeside(QWidget* other) const;
    // The station, gap and rate of choices_ to the scheduler and the port keeper, and the notes
    // that name them.
    void useLine();
    void reopenWithLine();
    void saveChosenPort();
    void saveOptions();
    void apply(const commands::Outcome& outcome);
    void showReadValue(const exchange::Request& request, const QString& reply);
    // One message box at a time: a text that comes while one is open waits for it to close.
    void showMessage(const QString& text);
    QString failureText(const exchange::Request& request, exchange::Failure failure,
                        int errorCode) const;
    void showContactState(const QString& reply);
    void setLamps(ui::Lamp* const* lamps, const QList<bool>& on);
    // The lamps or boxes a fixed poll fills show their values as read but not confirmed since
    // (a poll unanswered, the line lost or closed), or as confirmed by its reply.
    void showUnconfirmed(protocol::FixedPoll poll, bool unconfirmed);
    void showReplyDataUnconfirmed(bool unconfirmed);
    static void setTextIfChanged(QLineEdit* box, const QString& text);

    MessageSeam& messages_;
    Choices choices_;
    std::optional<exchange::LinkStatus> shownLinkStatus_; // as the link row last showed it
    std::optional<protocol::FixedPoll> replyDataPoll_;    // the poll whose data the reply box shows
    // What the boxes and lamps of each fixed poll, and the reply data box, show as unconfirmed.
    std::array<bool, protocol::kFixedPolls> pollUnconfirmed_{};
    bool replyDataUnconfirmed_ = false;
    bool portFromCommandLine_ = false;
    bool linePending_ = false;     // setLine waits for the frame on the line to end
    bool reopeningInTick_ = false; // a box of the reopen waits for the event loop
    Settings* settings_ = nullptr;
    QString byIdFolder_ = linklayer::kByIdFolder;
    QStringList waitingMessages_;
    bool showingMessage_ = false;
    std::unique_ptr<TrendWindow> trend_;
    std::unique_ptr<MonitorWindow> monitor_;

    // panel/panelinfo.cpp
    void setUpPlcInfo();
    void showErrorNote(const protocol::PollDisplay& display);
    void placeErrorNote();
    std::unique_ptr<PlcInfoWindow> plcInfo_;
    QLabel* errorNote_ = nullptr;
};

} // namespace panel
