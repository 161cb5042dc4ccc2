/*
 * Builds the operator's texts for the window, its tooltips and its message boxes out of codes,
 * kinds and numbers. window() holds the basic captions, and the notes and command names are taken
 * from it, so a message quotes a button by the caption it shows. A command name made by
 * commandName can then be passed to the texts for a closed port or a failed request. Nothing is
 * stored: tr() looks up the translation at each call, so a caller that keeps a string must fetch
 * it again after the language changes.
 */
#include "wording/wording.h"

#include "protocol/frame.h"
#include "protocol/reply.h"
#include "wording/plcinfotexts.h"

namespace wording {

QString Wording::windowTitle() {
    return tr("松下PLC通讯");
}

QString Wording::brokerNote(const QString& where) {
    return tr("MQTT 服务器 %1 连不上，轮询照常，正在重连").arg(where);
}

QString Wording::brokerCredentialsRefused(const QString& where) {
    return tr("MQTT 服务器 %1 拒绝了用户名或密码，数据不再发往工厂网络。").arg(where);
}

// For 9600 the rate is part of the window's own translated text. Another rate is filled in: 19200
// gives "plc编程口波特率19200".
QString Wording::baudNote(int baud) {
    // Without "设为": a rate of five or six digits would run over the window's edge.
    return baud == 9600 ? window().baudNote : tr("plc编程口波特率%1").arg(baud);
}

// The window's own line has "01" written into it. If kDefaultStation were changed, that text and
// its translations would have to change with it, or the default station would be shown wrongly.
QString Wording::contactLine(int station) {
    return station == protocol::kDefaultStation
               ? window().contactLine
               : tr("编程电缆接PLC编程口，站号%1；故障请联系设备维护人员")
                     .arg(protocol::stationField(station));
}

// Builds the whole set anew and returns it by value. Other functions here call it for a single
// caption, so a caption changed here changes in their messages too.
WindowWords Wording::window() {
    WindowWords w;
    w.runLamp = tr("RUN");
    w.progLamp = tr("PROG");
    w.runButton = tr("PLC运行");
    w.progButton = tr("PLC停止");
    w.baudNote = tr("plc编程口波特率设为9600");
    w.inputFrame = tr("输入点状态实时显示：将PLC某输入点接通，相应指示灯颜色发生变化！");
    w.outputFrame = tr("输出点状态实时显示：PLC某输出点有输出，相应的指示灯颜色发生变化！");
    w.relayFrame = tr("中间继电器R状态实时显示：R0--R7某一位状态发生变化，相应的"
                      "指示灯颜色发生变化！");
    w.portCaption = tr("通讯口：");
    w.timeoutCaption = tr("通讯超时：");
    w.seconds = tr("秒");
    w.linkStatusBefore = tr("通讯状态");
    w.contactLine = tr("编程电缆接PLC编程口，站号01；故障请联系设备维护人员");
    w.registerFrame = tr("寄存器数值实时显示");
    // Handed out with its marker still open, for the register's number to be filled in later; a
    // translation has to keep the %1.
    w.registerCaption = tr("DT%1：");
    w.registerOpsFrame = tr("寄存器DT：数值操作");
    // The leading spaces belong to the source text, by which the translation is found. Changing
    // them here without updating the .ts files loses the translation.
    w.numberSystemFrame = tr("  类型");
    w.decimalOption = tr("十进制");
    w.hexOption = tr("十六进制");
    w.widthFrame = tr("  位数");
    w.bits16Option = tr("16位");
    w.bits32Option = tr("32位");
    w.registerAddressCaption = tr("地址：");
    w.valueCaption = tr("读/写数值：");
    w.readButton = tr("读值");
    w.writeButton = tr("寄存器D写入");
    w.contactFrame = tr("元件状态");
    // Copies the register group's caption, so that one must be assigned first; moved above it,
    // this field would be empty.
    w.contactAddressCaption = w.registerAddressCaption;
    w.contactLampCaption = tr("状态指示灯");
    w.setButton = tr("置位");
    w.resetButton = tr("复位");
    w.queryButton = tr("查询状态");
    return w;
}

// One fixed text for each status, with nothing to fill in; a value outside the enumeration gives
// an empty string.
QString Wording::linkStatus(exchange::LinkStatus status) {
    switch (status) {
    case exchange::LinkStatus::Ok:
        return tr("通讯正常");
    case exchange::LinkStatus::Failed:
        return tr("通讯不正常");
    case exchange::LinkStatus::PortMissing:
        return tr("您的电脑没有此通讯口");
    case exchange::LinkStatus::Repeating:
        return tr("线路重复应答");
    case exchange::LinkStatus::NotConnected:
        return tr("网络口未连接");
    case exchange::LinkStatus::ConnectionClosed:
        return tr("网络连接已断开");
    }
    return {};
}

QString Wording::commandName(const exchange::Request& request) {
    const WindowWords w = window();
    // Joins caption and subject with a space, so a read whose subject is "DT5" becomes "读值 DT5".
    // The mode and status requests below do without it, as their captions say everything.
    const auto named = [&request](const QString& caption) {
        return caption + u' ' + request.subject;
    };
    switch (request.kind) {
    case exchange::RequestKind::ReadRegister:
        return named(w.readButton);
    case exchange::RequestKind::WriteRegister:
        return named(w.writeButton);
    case exchange::RequestKind::QueryContact:
        return named(w.queryButton);
    case exchange::RequestKind::SetContact:
        return named(w.setButton);
    case exchange::RequestKind::ResetContact:
        return named(w.resetButton);
    // RUN and PROG share this kind, so the direction is found by building the RUN message for the
    // same station and comparing it with the request's. Equal means the run button; anything else
    // is named as the stop button. The station must be the request's own, or a RUN command to
    // another station would not match.
    case exchange::RequestKind::Mode:
        return request.message == protocol::setMode(true, request.message.station) ? w.runButton
                                                                                   : w.progButton;
    // The title also serves as the context menu's entry, so the operator meets the name he
    // clicked.
    case exchange::RequestKind::ReadStatus:
        return PlcInfoTexts::title();
    }
    return request.subject;
}

// These texts concern what the operator typed, so they name no port and no command.
QString Wording::refusal(commands::RefusalKind kind) {
    switch (kind) {
    case commands::RefusalKind::NoAddress:
        return tr("请输入元件地址！");
    case commands::RefusalKind::OutOfRange:
        return tr("数值超限！");
    case commands::RefusalKind::InvalidValue:
        return tr("请输入有效数值！");
    }
    return {};
}

// Both values go in with one call, so a % in the port's name is not read as a marker for the
// command.
QString Wording::portNotOpen(const QString& port, const QString& command) {
    return tr("通讯口 %1 没有打开，命令“%2”没有发出。请在“通讯口：”中选择一个可用的通讯口。")
        .arg(port, command);
}

// The texts fall into three groups: refused by the PLC, surely not sent, and sent but in doubt.
// Those in doubt (NoReply, PortLostAfterSend, Unconfirmed) say that the PLC may have acted and ask
// the operator to look at the state before trying again. A new kind of failure should be put in
// the right group, since the operator decides by it whether to repeat the command.
QString Wording::failure(exchange::Failure failure, const QString& command, const QString& port,
                         int errorCode, int timeoutSeconds) {
    switch (failure) {
    case exchange::Failure::Refused: {
        // Two decimal digits at least, in the same form as the English lines on stderr: 7 is shown
        // as "07".
        const QString code = QStringLiteral("%1").arg(errorCode, 2, 10, QChar(u'0'));
        const QString meaning = errorMeaning(errorCode);
        // Two complete sentences, so that a code without a known meaning does not end in empty
        // brackets and each can be translated as a whole.
        return meaning.isEmpty()
                   ? tr("PLC拒绝了命令“%1”：错误代码 %2").arg(command, code)
                   : tr("PLC拒绝了命令“%1”：错误代码 %2（%3）").arg(command, code, meaning);
    }
    case exchange::Failure::NoReply:
        return tr("命令“%1”在 %2 秒内没有得到PLC的应答：PLC可能已经执行，也可能"
                  "没有执行。请检查通讯线路，查看状态后再试。")
            .arg(command)
            .arg(timeoutSeconds);
    case exchange::Failure::PortLostAfterSend:
        return tr("通讯口 %1 已断开，命令“%2”没有得到确认：PLC可能已经执行，也可能"
                  "没有执行。请检查通讯线路，查看状态后再试。")
            .arg(port, command);
    case exchange::Failure::PortLostBeforeSend:
        return tr("通讯口 %1 已断开，命令“%2”没有发出。请检查通讯线路后再试。").arg(port, command);
    case exchange::Failure::NotSent:
        return tr("命令“%1”没有发出：PLC没有应答前一帧，线路还未恢复正常。请检查"
                  "通讯线路后再试。")
            .arg(command);
    case exchange::Failure::Unconfirmed:
        return tr("命令“%1”没有得到确认：线路重复应答，收到的应答可能是前一帧应答的副本，PLC可能"
                  "已经执行，也可能没有执行。请查看状态后再试。")
            .arg(command);
    // The number shown is the exchange layer's own limit, so the text follows when that constant
    // changes.
    case exchange::Failure::QueueFull:
        return tr("命令“%1”没有发出：已有 %2 条命令等待发送。请等它们完成后再试。")
            .arg(command)
            .arg(exchange::kMaxWaitingRequests);
    }
    return {};
}

// An empty result is a signal, not an error: failure() tests for it and then shows the code alone.
QString Wording::errorMeaning(int code) {
    const std::optional<protocol::PlcError> error = protocol::plcError(code);
    if (!error) {
        return {};
    }
    switch (*error) {
    case protocol::PlcError::CheckCode:
        return tr("校验码错误");
    case protocol::PlcError::Format:
        return tr("格式错误");
    case protocol::PlcError::NotSupported:
        return tr("不支持的命令");
    case protocol::PlcError::MultiFrame:
        return tr("多帧处理错误");
    case protocol::PlcError::LinkSetting:
        return tr("链接设置错误");
    case protocol::PlcError::Simultaneous:
        return tr("同时操作错误");
    case protocol::PlcError::SendingDisabled:
        return tr("禁止发送");
    case protocol::PlcError::Busy:
        return tr("忙");
    case protocol::PlcError::Parameter:
        return tr("参数错误");
    case protocol::PlcError::Data:
        return tr("数据错误");
    case protocol::PlcError::Registration:
        return tr("登录错误");
    case protocol::PlcError::PlcMode:
        return tr("PLC模式错误");
    case protocol::PlcError::Protect:
        return tr("保护错误");
    case protocol::PlcError::Address:
        return tr("地址错误");
    case protocol::PlcError::NoData:
        return tr("无数据");
    }
    return {};
}

// The text is put together from a head with port and device, the cause with its advice, and an
// optional remark in brackets. For port 1, "/dev/ttyUSB0", PermissionDenied and detail "X" it
// reads "无法打开通讯口 Com1（/dev/ttyUSB0）：没有权限。…（X）". The switch only sets the last two parts; the head
// is added after it.
QString Wording::portError(int port, const QString& device, linklayer::ErrorKind kind,
                           const QString& detail, int baud, const linklayer::PortHolder& holder) {
    using linklayer::ErrorKind;
    // The device is named once, in the head, as the operator gave it (a TCP endpoint with its
    // tcp://); the causes below do not repeat it.
    QString what;
    // Stays as given for all kinds but InUse, which replaces it with the lock file or with
    // nothing.
    QString said = detail; // the device layer's own text, in brackets after the words
    switch (kind) {
    case ErrorKind::NoSuchDevice:
        what = tr("设备不存在。请检查串口适配器和电缆是否插好；设备出现后会自动连接。");
        break;
    case ErrorKind::PermissionDenied:
        what = tr("没有权限。请将当前用户加入 dialout 组后重新登录。");
        break;
    case ErrorKind::InUse:
        // The lock file's process, which may be another user's: the operator cannot close it
        // from here, but can find it (its name, its PID for ps or the system monitor). The
        // device layer's text is left out: it calls a held port a "permission error", in the
        // library's own English.
        if (holder.pid != 0 && !holder.name.isEmpty()) {
            // In one pass: a process may give itself a name with a % in it.
            what = tr("通讯口正被程序 %1（进程号 %2）使用。请关闭该程序（例如另一个"
                      "操作面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动"
                      "连接。")
                       .arg(holder.name, QString::number(holder.pid));
        } else if (holder.pid != 0) {
            // The holder's PID is known but not its name, so the number alone has to lead the
            // operator to the process.
            what = tr("通讯口正被进程号为 %1 的程序使用。请关闭该程序（例如另一个操作"
                      "面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动连接"
                      "。")
                       .arg(holder.pid);
        } else {
            what = tr("通讯口正被其他程序使用。请关闭占用它的程序（例如另一个操作面板或"
                      "串口终端）；通讯口空出后会自动连接。");
        }
        // The lock file is quoted only together with a PID, as the source of that claim. Otherwise
        // the remark becomes empty and the closing brackets are left out below.
        said = holder.pid != 0 && !holder.lockFile.isEmpty()
                   ? tr("据锁文件 %1").arg(holder.lockFile)
                   : QString();
        break;
    case ErrorKind::NotSerial:
        // Com n is what FP0PANEL_COMn names; a port name given at start (--port, or remembered)
        // is its own device.
        what = port > 0 ? tr("这不是串口设备。请选择串口适配器所在的通讯口，或将 FP0PANEL_COM%1 "
                             "设为串口设备。")
                              .arg(port)
                        : tr("这不是串口设备。请在“通讯口：”中选择串口适配器所在的通讯口，或用 "
                             "--port 指定串口设备（例如 /dev/ttyUSB0）。");
        break;
    case ErrorKind::SettingsRefused:
        // The only case that uses baud. Data bits, parity and stop bit are written into the text
        // and have to agree with the "8O1" of lineInUse.
        what = tr("设备不接受通讯参数 %1 波特、8 位数据、奇校验、1 位停止位。请确认"
                  "它是支持奇校验的串口。")
                   .arg(baud);
        break;
    case ErrorKind::BadEndpoint:
        what = tr("网络地址无效。请写成 tcp://主机:端口，例如 tcp://192.168.1.10:9094。");
        break;
    case ErrorKind::ConnectionRefused:
        what = tr("对方拒绝连接：该端口没有服务在监听。请检查串口服务器的地址、端口号以及它是否"
                  "已开机；服务器恢复后会自动连接。");
        break;
    case ErrorKind::HostNotFound:
        what = tr("找不到主机。请检查主机名是否写对以及网络的域名设置；找到后会自动连接。");
        break;
    case ErrorKind::NetworkUnreachable:
        what = tr("网络不可达。请检查网线和本机的网络设置；网络恢复后会自动连接。");
        break;
    case ErrorKind::ConnectTimeout:
        what = tr("连接没有应答。请检查地址是否正确、串口服务器是否已开机，以及防火墙是否放行"
                  "该端口；之后会自动重试。");
        break;
    case ErrorKind::ClosedByPeer:
        what = tr("对方关闭了连接。请检查串口服务器是否只允许一个客户端，是否被其他程序占用；"
                  "之后会自动重试。");
        break;
    case ErrorKind::None:
    case ErrorKind::Other:
        // No cause is known here, so the detail appended in brackets is what tells the operator
        // more.
        what = tr("打开失败。请检查设备。");
        break;
    }
    // Com numbers start at 1; with 0 the head names the device alone. The device is filled in
    // last, after the number, so a % in its name is not scanned again.
    QString text = port > 0 ? tr("无法打开通讯口 Com%1（%2）：").arg(port).arg(device)
                            : tr("无法打开通讯口 %1：").arg(device);
    // Appended rather than passed through arg(): the cause may already hold a process name with a
    // % in it.
    text += what;
    if (!said.isEmpty()) {
        text += tr("（%1）").arg(said);
    }
    return text;
}

// Tells apart a host without serial ports, where an adapter has to be plugged in, from one with
// too few, where another port can be chosen. Both also name the variable for the wanted port: port
// 5 gives FP0PANEL_COM5.
QString Wording::noDevice(int port, int hostPorts) {
    QString what;
    if (hostPorts <= 0) {
        what = tr("这台电脑没有串口。请插上串口适配器（插上后会自动连接），或用环境变量 "
                  "FP0PANEL_COM%1 指定设备。")
                   .arg(port);
    } else {
        // A single port is named by itself, since a range from Com1 to Com1 would read oddly; with
        // 3 ports it is "Com1 至 Com3".
        const QString range =
            hostPorts == 1 ? QStringLiteral("Com1") : tr("Com1 至 Com%1").arg(hostPorts);
        // tr() replaces %n with hostPorts and picks the plural form of the translation by it. This
        // happens before the arg() calls, so range still takes %1 and the wanted port %2.
        what = tr("这台电脑只有 %n 个串口（%1）。请选择其中一个，或用环境变量 "
                  "FP0PANEL_COM%2 指定设备。",
                  nullptr, hostPorts)
                   .arg(range)
                   .arg(port);
    }
    return tr("无法打开通讯口 Com%1：").arg(port) + what;
}

// With tcp set, baud is ignored and the rate and "8O1" are left out. The two texts number their
// markers differently: the station is %2 for TCP but %3 for a serial line, so a translation cannot
// be copied from one to the other.
QString Wording::lineInUse(const QString& port, int baud, int station, int gapMs, bool tcp) {
    const QString field = protocol::stationField(station);
    // One arg() for all: a port name may hold a '%' of its own.
    const QString gap = QString::number(gapMs);
    return tcp ? tr("%1 · 站号%2 · 间隔%3 ms").arg(port, field, gap)
               : tr("%1 · %2 8O1 · 站号%3 · 间隔%4 ms")
                     .arg(port, QString::number(baud), field, gap);
}

} // namespace wording
