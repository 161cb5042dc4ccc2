#include "wording/historytexts.h"

#include <cstring>

namespace wording {

QString HistoryTexts::watchRefusal(const commands::WatchRefusal& r) {
    using K = commands::WatchRefusalKind;
    switch (r.kind) {
    case K::EmptyEntry:
        return tr("监视列表中有空的条目。请删去多余的逗号。");
    case K::NotARegister:
        return tr("监视列表中的“%1”不是数据寄存器。请输入 DTn 或 DTn-DTm。").arg(r.entry);
    case K::NoAddress:
        return tr("监视列表中的“%1”缺少寄存器地址。请输入 DTn 或 DTn-DTm。").arg(r.entry);
    case K::BadFormat:
        return tr("监视列表中的“%1”格式无效。格式可为 :u（无符号）、:h（十六进制）或 :d32（32 "
                  "位）。")
            .arg(r.entry);
    case K::BeyondLast:
        return tr("监视列表中的“%1”超出 DT0–DT99999。").arg(r.entry);
    case K::Descending:
        return tr("监视列表中的“%1”由大到小。请先写较小的地址。").arg(r.entry);
    case K::OddPair:
        return tr("监视列表中的“%1”须包含偶数个寄存器（每个 32 位值占两个）。").arg(r.entry);
    case K::Overlap:
        return tr("监视列表中的“%1”与前面的条目重复。").arg(r.entry);
    case K::FixedPoll:
        return tr("监视列表中的“%1”与每个周期都读取的 DT0–DT4 重复。").arg(r.entry);
    case K::TooMany:
        return tr("监视的寄存器不能超过 200 个（“%1”超出）。").arg(r.entry);
    }
    return r.entry;
}

QString HistoryTexts::cause(const history::RecordFailure& f) {
    switch (f.kind) {
    case history::RecordFailureKind::None:
        break;
    case history::RecordFailureKind::FolderMissing:
        return tr("文件夹不存在。");
    case history::RecordFailureKind::NoPermission:
        return tr("没有写入权限。");
    case history::RecordFailureKind::IsAFolder:
        return tr("这是一个文件夹。");
    case history::RecordFailureKind::OtherHeader:
        return tr("该文件已有不同的表头，文件未被改动。");
    case history::RecordFailureKind::DiskFull:
        return tr("磁盘已满。");
    case history::RecordFailureKind::OpenFailed:
    case history::RecordFailureKind::WriteFailed:
        return tr("系统错误 %1。").arg(f.systemError);
    }
    return {};
}

QString HistoryTexts::recordNotOpened(const QString& path, const history::RecordFailure& f) {
    return tr("无法记录到文件 %1：%2请选择另一个文件。").arg(path, cause(f));
}

QString HistoryTexts::recordFailureLine(const QString& path, const history::RecordFailure& f) {
    QString why;
    switch (f.kind) {
    case history::RecordFailureKind::None:
        break;
    case history::RecordFailureKind::FolderMissing:
        why = QStringLiteral("its folder does not exist");
        break;
    case history::RecordFailureKind::NoPermission:
        why = QStringLiteral("not allowed to write it");
        break;
    case history::RecordFailureKind::IsAFolder:
        why = QStringLiteral("it is a folder");
        break;
    case history::RecordFailureKind::OtherHeader:
        why = QStringLiteral("it has another header (other watched registers); it was left as it "
                             "is");
        break;
    case history::RecordFailureKind::DiskFull:
        why = QStringLiteral("the disk is full");
        break;
    case history::RecordFailureKind::OpenFailed:
    case history::RecordFailureKind::WriteFailed:
        why = QString::fromLocal8Bit(std::strerror(f.systemError));
        break;
    }
    return QStringLiteral("cannot record to %1: %2").arg(path, why);
}

QString HistoryTexts::recordStopped(const QString& path, const history::RecordFailure& f) {
    return tr("写入记录文件 %1 时出错：%2记录已停止。").arg(path, cause(f));
}

QString HistoryTexts::valueRefused(const commands::WatchEntry& entry, const QString& typed) {
    return tr("“%1”不能写入 %2：%2 的值须为%3。没有发出任何命令。")
        .arg(typed.trimmed(), entry.name(), formatTakes(entry.format));
}

QString HistoryTexts::formatTakes(commands::WatchFormat format) {
    switch (format) {
    case commands::WatchFormat::Signed16:
        return tr("-32768 至 32767 的整数");
    case commands::WatchFormat::Unsigned16:
        return tr("0 至 65535 的整数");
    case commands::WatchFormat::Hex16:
        return tr("1 至 4 位十六进制数");
    case commands::WatchFormat::Signed32:
        return tr("-2147483648 至 2147483647 的整数");
    }
    return {};
}

} // namespace wording
