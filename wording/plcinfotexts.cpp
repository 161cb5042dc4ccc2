/*
 * Turns the raw numbers read from a PLC, and the outcome of reading or searching for one, into
 * translatable text. Codes and flag bits are decoded by the protocol helpers, and the words for
 * them are chosen here or taken from Wording. The methods keep no state and build on each other:
 * errorNoteDetail() uses errors(), which joins errorList(), and findFound() uses model(). A code
 * without a known name is still shown by its number, so that nothing reported is dropped silently.
 */
#include "wording/plcinfotexts.h"

#include "protocol/frame.h"
#include "wording/wording.h"

namespace wording {

QString PlcInfoTexts::title() {
    return tr("PLC信息");
}

PlcInfoCaptions PlcInfoTexts::captions() {
    PlcInfoCaptions c;
    c.model = tr("型号：");
    c.modelCode = tr("型号代码：");
    c.version = tr("版本：");
    c.capacity = tr("程序容量：");
    c.mode = tr("运行模式：");
    c.remote = tr("远程模式：");
    c.errors = tr("错误标志：");
    c.selfDiagnostic = tr("自诊断代码：");
    c.scanTime = tr("扫描时间：");
    return c;
}

// An empty name from the protocol table means the code is not known, and the text then carries the
// code itself.
QString PlcInfoTexts::model(int modelCode) {
    const QString name = protocol::modelName(modelCode);
    return name.isEmpty() ? tr("未知型号（代码 %1）").arg(protocol::modelCodeText(modelCode))
                          : name;
}

QString PlcInfoTexts::capacity(int capacityK) {
    return tr("%1k 步").arg(capacityK);
}

QString PlcInfoTexts::mode(int modeFlags) {
    // The mode is named with the window's own lamp words, so both places say the same. A cleared
    // run bit counts as program mode.
    const WindowWords w = Wording::window();
    return modeFlags & protocol::kModeRun ? w.runLamp : w.progLamp;
}

QString PlcInfoTexts::remote(int modeFlags) {
    return modeFlags & protocol::kModeRemote ? tr("是") : tr("否");
}

// Named flags come first, in the order errorFlagsIn() gives them, followed by the bits that have
// no name, from low to high.
QStringList PlcInfoTexts::errorList(int errorFlags) {
    QStringList out;
    for (const protocol::ErrorFlag f : protocol::errorFlagsIn(errorFlags)) {
        switch (f) {
        case protocol::ErrorFlag::SelfDiagnostic:
            out << tr("自诊断错误");
            break;
        case protocol::ErrorFlag::Battery:
            out << tr("电池异常");
            break;
        case protocol::ErrorFlag::IoVerify:
            out << tr("I/O校验错误");
            break;
        case protocol::ErrorFlag::Operation:
            out << tr("运算错误");
            break;
        }
    }
    const int unlisted = protocol::unlistedErrorBits(errorFlags);
    // Bits are numbered from 0, and eight of them are looked at. If unlisted is 0x24, bits 2 and 5
    // each add an entry with that number.
    for (int bit = 0; bit < 8; ++bit) {
        if (unlisted & (1 << bit)) {
            out << tr("错误标志位 %1").arg(bit);
        }
    }
    return out;
}

QString PlcInfoTexts::errors(int errorFlags) {
    const QStringList list = errorList(errorFlags);
    // The separator is translatable too, as other languages join lists differently.
    return list.isEmpty() ? tr("无") : list.join(tr("、"));
}

QString PlcInfoTexts::selfDiagnostic(int code) {
    return code == 0 ? tr("无") : QString::number(code);
}

QString PlcInfoTexts::scanTime(int current, int least, int most) {
    // Times arrive in tenths of a millisecond. Dividing by 10.0 keeps the fraction that integer
    // division would cut off: 123 becomes 12.3, 5 becomes 0.5 and 20 becomes 2.0.
    const auto ms = [](int tenths) { return QString::number(tenths / 10.0, 'f', 1); };
    return tr("%1 ms（最短 %2 ms，最长 %3 ms）").arg(ms(current), ms(least), ms(most));
}

QString PlcInfoTexts::scanTimeNotRead() {
    return tr("PLC没有提供");
}

QString PlcInfoTexts::nothingRead() {
    return QStringLiteral("—");
}

QString PlcInfoTexts::readAt(const QString& time) {
    return tr("读取于 %1").arg(time);
}

QString PlcInfoTexts::reading() {
    return tr("正在读取…");
}

QString PlcInfoTexts::portNotOpen(const QString& port) {
    return tr("通讯口 %1 没有打开，无法读取PLC信息。").arg(port);
}

// errorCode is used just for Refused, and timeoutSeconds just for NoReply and NotSent; for other
// failures their values do not matter.
QString PlcInfoTexts::failure(exchange::Failure failure, int errorCode, int timeoutSeconds) {
    switch (failure) {
    case exchange::Failure::Refused: {
        // The code is decimal and padded with zeros to at least two digits, so 5 is shown as 05
        // and 41 stays 41. A code without a known meaning is shown without the brackets.
        const QString code = QStringLiteral("%1").arg(errorCode, 2, 10, QChar(u'0'));
        const QString meaning = Wording::errorMeaning(errorCode);
        return meaning.isEmpty() ? tr("PLC拒绝了读取：错误代码 %1").arg(code)
                                 : tr("PLC拒绝了读取：错误代码 %1（%2）").arg(code, meaning);
    }
    case exchange::Failure::NoReply:
    case exchange::Failure::NotSent: // held behind a frame the PLC did not answer
        return tr("PLC在 %1 秒内没有应答。请检查通讯线路和站号。").arg(timeoutSeconds);
    case exchange::Failure::PortLostAfterSend:
    case exchange::Failure::PortLostBeforeSend:
        return tr("通讯口已断开，没有读到PLC信息。");
    case exchange::Failure::Unconfirmed:
    case exchange::Failure::QueueFull:
        // These two share the general sentence after the switch, which also covers a value
        // matching no case.
        break;
    }
    return tr("通讯线路还未恢复正常，这次没有读到PLC信息。");
}

QString PlcInfoTexts::errorNote() {
    return tr("PLC报警");
}

QString PlcInfoTexts::errorNoteDetail(int errorFlags, int selfDiagnostic) {
    // The class name is needed here because the parameter selfDiagnostic hides the method of the
    // same name.
    return tr("PLC报告：%1；自诊断代码 %2。详见“PLC信息”（Ctrl+I）。")
        .arg(errors(errorFlags), PlcInfoTexts::selfDiagnostic(selfDiagnostic));
}

QString PlcInfoTexts::findAction() {
    return tr("查找PLC…");
}

QString PlcInfoTexts::findTitle() {
    return tr("查找PLC");
}

QString PlcInfoTexts::findTrying(int baud, int station) {
    // Station 0 stands for a search that any station may answer, so it gets its own sentence
    // instead of a station number.
    return station == 0
               ? tr("正在查找：%1 波特，任意站号（EE）").arg(baud)
               : tr("正在查找：%1 波特，站号 %2").arg(baud).arg(protocol::stationField(station));
}

QString PlcInfoTexts::findFound(int station, int baud, int modelCode) {
    // Both arg() calls apply to the first sentence before the + joins the question. The question
    // is translated separately and set off by an empty line.
    return tr("找到PLC：%1，站号 %2，%3 波特。")
               .arg(model(modelCode), protocol::stationField(station))
               .arg(baud) +
           QStringLiteral("\n\n") + tr("使用这个站号和波特率吗？");
}

QString PlcInfoTexts::findNothing(const QString& port) {
    return tr("通讯口 %1 上没有PLC应答（已试 2400 至 115200 波特）。请检查编程电缆是否插好、"
              "PLC是否通电，以及所选通讯口是否为PLC所接的通讯口，然后再试。")
        .arg(port);
}

// Covers a PLC that answers the any-station address but none of the station numbers from first to
// last, so the advice is about the station setting and not the cable, as in findNothing().
QString PlcInfoTexts::findNoStation(const QString& port, int baud, int first, int last) {
    return tr("通讯口 %1 上有PLC以 %2 波特应答任意站号（EE），但站号 %3–%4 都没有应答。"
              "请检查PLC的站号设置后再试。")
        .arg(port)
        .arg(baud)
        .arg(first)
        .arg(last);
}

} // namespace wording
