/*
 * Turns the failure values of the watch list and of the record into sentences, keeping no state
 * between calls. Each kind of refusal or failure is a switch case, and the address, path, line
 * number or system error it carries is filled into the text. The sentences for the window go
 * through tr() and can be translated, while the methods ending in Line build fixed English text
 * for stderr. Both sides switch over the same enums, so a new kind needs a case in each. cause()
 * and formatTakes() supply fragments that other methods here embed in their own sentences.
 */
#include "wording/historytexts.h"

#include <cstring>

namespace wording {

QString HistoryTexts::watchRefusal(const commands::WatchRefusal& r) {
    using K = commands::WatchRefusalKind;
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later without a sentence. A value matching no case reaches the return at the end,
    // which shows the bare entry.
    switch (r.kind) {
    case K::EmptyEntry:
        return tr("监视列表中有空的条目。请删去多余的逗号。");
    case K::NotARegister:
        return tr("监视列表中的“%1”不是可监视的地址。请输入如 DT100、WR3、SV0、X1F 或 T3 "
                  "的地址，或同一区内的范围（如 DT100-DT103）。")
            .arg(r.entry);
    case K::NoAddress:
        return tr("监视列表中的“%1”缺少地址编号。请输入如 DT100 或 DT100-DT103。").arg(r.entry);
    case K::BadFormat:
        return tr("监视列表中的“%1”格式无效。字的格式可为 "
                  ":u（无符号）、:h（十六进制）、:b（二进制）"
                  "或 :bcd；DT、LD、FL 还可为 :d32、:u32、:h32（32 位）或 :f（浮点）。")
            .arg(r.entry);
    case K::BeyondLast: {
        // These two entries are built just for their names, address 0 and the area's last address,
        // so that the range is spelled the way watched entries are.
        const commands::WatchEntry first{0, {}, r.area};
        const commands::WatchEntry last{commands::lastOfArea(r.area), {}, r.area};
        // The three texts go into one arg() call, which replaces all markers in a single pass. A
        // typed entry that itself contains something like %2 is therefore shown as typed and not
        // filled in.
        return tr("监视列表中的“%1”超出 %2–%3。").arg(r.entry, first.name(), last.name());
    }
    case K::Descending:
        return tr("监视列表中的“%1”由大到小。请先写较小的地址。").arg(r.entry);
    case K::OddPair:
        return tr("监视列表中的“%1”须包含偶数个寄存器（每个 32 位值占两个）。").arg(r.entry);
    case K::Overlap:
        return tr("监视列表中的“%1”与前面的条目重复。").arg(r.entry);
    case K::FixedPoll: {
        const QStringList span = commands::fixedPollSpan(r.area);
        // value() gives an empty string for a missing index, so an area without a span would leave
        // gaps in the sentence instead of failing an index check.
        return tr("监视列表中的“%1”与每个周期都读取的 %2–%3 重复。")
            .arg(r.entry, span.value(0), span.value(1));
    }
    case K::TooMany:
        return tr("监视的寄存器不能超过 200 个（“%1”超出）。").arg(r.entry);
    case K::FormatNotForArea:
        return tr("监视列表中的“%1”的格式不适用于该区：触点不带格式，WX、WY、WR、WL、SV、EV "
                  "只用 16 位的格式。")
            .arg(r.entry);
    case K::BadContact:
        return tr("监视列表中的“%1”不是触点地址。X、Y、R、L 的地址是十进制的字号加一位十六进制的"
                  "位号，如 X1F、R9013。")
            .arg(r.entry);
    case K::AreasDiffer:
        return tr("监视列表中的“%1”跨越两个区。范围须在同一区内，如 WR3-WR5。").arg(r.entry);
    }
    return r.entry;
}

QString HistoryTexts::watchRefusalLine(const commands::WatchRefusal& r) {
    using K = commands::WatchRefusalKind;
    // The quoted entry with its trailing space starts most of the sentences below. An empty entry
    // has nothing to quote, and the TooMany sentence places the entry itself, so those two cases
    // leave this prefix out.
    const QString entry = QStringLiteral("'%1' ").arg(r.entry);
    switch (r.kind) {
    case K::EmptyEntry:
        return QStringLiteral("an entry is empty");
    case K::NotARegister:
        return entry + QStringLiteral("is not a data register DTn or range DTn-DTm, nor another "
                                      "watched device (WRn, LDn, FLn, SVn, EVn, X1F, T3, ...)");
    case K::NoAddress:
        return entry + QStringLiteral("has no register number");
    case K::BadFormat:
        return entry + QStringLiteral("has a format other than :u, :h, :b, :bcd (and for DT, LD "
                                      "and FL :d32, :u32, :h32, :f)");
    case K::BeyondLast:
        // arg() belongs to the literal and is applied before the +, so percent signs in the typed
        // entry are out of its reach. The same holds for the span below.
        return entry +
               QStringLiteral("is beyond %1")
                   .arg(commands::WatchEntry{commands::lastOfArea(r.area), {}, r.area}.name());
    case K::Descending:
        return entry + QStringLiteral("runs from high to low");
    case K::OddPair:
        return entry + QStringLiteral("holds an odd number of registers for 32-bit pairs");
    case K::Overlap:
        return entry + QStringLiteral("overlaps an earlier entry");
    case K::FixedPoll: {
        const QStringList span = commands::fixedPollSpan(r.area);
        return entry + QStringLiteral("repeats %1-%2, which every cycle reads anyway")
                           .arg(span.value(0), span.value(1));
    }
    case K::TooMany:
        // The number is filled in before the entry, so a percent sign in the typed text cannot be
        // taken for a marker by a later arg().
        return QStringLiteral("more than %1 registers (from '%2' on)")
            .arg(commands::kMaxWatchedRegisters)
            .arg(r.entry);
    case K::FormatNotForArea:
        return entry + QStringLiteral("has a format its area does not take (contacts take none; "
                                      "WX, WY, WR, WL, SV and EV only 16-bit ones)");
    case K::BadContact:
        return entry + QStringLiteral("is not a contact: a decimal word and a hex bit, as X1F");
    case K::AreasDiffer:
        return entry + QStringLiteral("runs across two areas");
    }
    return entry;
}

// Gives the reason as a complete sentence with its own full stop, because recordNotOpened() and
// recordStopped() put their next sentence straight after it with no separator. A new reason has to
// end the same way.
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
        // Opening and writing failures share this text, which shows the bare error number.
        // recordFailureLine() spells the same number out through strerror().
        return tr("系统错误 %1。").arg(f.systemError);
    }
    // For None the reason is empty, and the callers' sentences then simply have nothing between
    // the colon and what follows.
    return {};
}

QString HistoryTexts::recordNotOpened(const QString& path, const history::RecordFailure& f) {
    return tr("无法记录到文件 %1：%2请选择另一个文件。").arg(path, cause(f));
}

// Picks the reason first and adds the common opening with the path once at the end. With None the
// reason stays empty and the line ends after the colon.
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
        // strerror() returns text in the locale's 8-bit encoding, in a buffer a later call may
        // overwrite. fromLocal8Bit() decodes and copies it at once.
        why = QString::fromLocal8Bit(std::strerror(f.systemError));
        break;
    }
    return QStringLiteral("cannot record to %1: %2").arg(path, why);
}

QString HistoryTexts::recordStopped(const QString& path, const history::RecordFailure& f) {
    return tr("写入记录文件 %1 时出错：%2记录已停止。").arg(path, cause(f));
}

// The marker %2 stands twice in the sentence, so the entry's name appears both as the target and
// as the subject of the rule. For " 70000 " typed into a Signed16 entry, the box quotes 70000
// without its blanks and gives the range -32768 to 32767 from formatTakes().
QString HistoryTexts::valueRefused(const commands::WatchEntry& entry, const QString& typed) {
    return tr("“%1”不能写入 %2：%2 的值须为%3。没有发出任何命令。")
        .arg(typed.trimmed(), entry.name(), formatTakes(entry.format));
}

// Returns a phrase without a full stop, since valueRefused() sets it in the middle of a sentence
// and adds the punctuation itself. These ranges are only words: a change in what a format accepts
// must be carried over here by hand.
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
    case commands::WatchFormat::Binary16:
        return tr("1 至 16 位二进制数");
    case commands::WatchFormat::Bcd16:
        return tr("1 至 4 位十进制数字（BCD）");
    case commands::WatchFormat::Unsigned32:
        return tr("0 至 4294967295 的整数");
    case commands::WatchFormat::Hex32:
        return tr("1 至 8 位十六进制数");
    case commands::WatchFormat::Float32:
        return tr("单精度浮点数（如 3.5、-0.5、1e-3、nan、inf）");
    case commands::WatchFormat::Bit:
        return tr("1（置位）或 0（复位）");
    }
    return {};
}

// None gives an empty string. The other kinds fill in either the system error or the line number,
// so f.line matters just for NotARecord and BrokenRow.
QString HistoryTexts::recordNotRead(const QString& path, const history::RecordReadFailure& f) {
    switch (f.kind) {
    case history::RecordReadFailureKind::None:
        break;
    case history::RecordReadFailureKind::OpenFailed:
        return tr("无法读取记录 %1：系统错误 %2。").arg(path).arg(f.systemError);
    case history::RecordReadFailureKind::NotARecord:
        return tr("%1 不是记录文件：第 %2 行不是记录的表头。").arg(path).arg(f.line);
    case history::RecordReadFailureKind::BrokenRow:
        return tr("记录 %1 的第 %2 行已损坏，文件未显示。").arg(path).arg(f.line);
    }
    return {};
}

QString HistoryTexts::recordReadFailureLine(const QString& path,
                                            const history::RecordReadFailure& f) {
    switch (f.kind) {
    case history::RecordReadFailureKind::None:
        break;
    case history::RecordReadFailureKind::OpenFailed:
        return QStringLiteral("cannot read %1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(f.systemError)));
    case history::RecordReadFailureKind::NotARecord:
        return QStringLiteral("%1 is not a record: line %2 is no record's header")
            .arg(path)
            .arg(f.line);
    case history::RecordReadFailureKind::BrokenRow:
        // arg() fills the lowest-numbered marker first, wherever it stands in the text. The path
        // therefore goes to %1 and the line number to %2, although %2 comes first in the sentence.
        return QStringLiteral("line %2 of the record %1 is broken").arg(path).arg(f.line);
    }
    return {};
}

} // namespace wording
