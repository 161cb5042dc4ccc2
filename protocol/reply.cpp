#include "protocol/reply.h"

#include "protocol/frame.h"

namespace protocol {

std::optional<Reply> acceptReply(QStringView received, QStringView code, int length) {
    if (length < kBareReplyLength || received.size() < length) {
        return std::nullopt;
    }
    const QStringView reply = received.first(length);
    if (reply[0] != kStart || reply.sliced(kStationAt, kStation.size()) != kStation) {
        return std::nullopt;
    }
    const bool normal = reply[kMarkAt] == kNormalMark && reply.sliced(kCodeAt, kCodeLength) == code;
    const bool error = reply[kMarkAt] == kErrorMark;
    if (!normal && !error) {
        return std::nullopt;
    }
    if (reply.back() != kEnd) {
        return std::nullopt;
    }
    const qsizetype checkAt = length - 1 - kCheckLength;
    const QStringView body = reply.first(checkAt);
    const QStringView check = reply.sliced(checkAt, kCheckLength);
    // "**" stands for "not checked" in this protocol, in either direction.
    if (check != u"**" && checkCode(body) != check) {
        return std::nullopt;
    }
    Reply accepted{reply.toString(), std::nullopt};
    if (error) {
        accepted.errorCode = reply.sliced(kCodeAt, kCodeLength).toInt();
    }
    return accepted;
}

QString errorMeaning(int code) {
    switch (code) {
    case 40:
        return QStringLiteral("校验码错误");
    case 41:
        return QStringLiteral("格式错误");
    case 42:
        return QStringLiteral("不支持的命令");
    case 43:
        return QStringLiteral("多帧处理错误");
    case 50:
        return QStringLiteral("链接设置错误");
    case 51:
        return QStringLiteral("同时操作错误");
    case 52:
        return QStringLiteral("禁止发送");
    case 53:
        return QStringLiteral("忙");
    case 60:
        return QStringLiteral("参数错误");
    case 61:
        return QStringLiteral("数据错误");
    case 62:
        return QStringLiteral("登录错误");
    case 63:
        return QStringLiteral("PLC模式错误");
    case 65:
        return QStringLiteral("保护错误");
    case 66:
        return QStringLiteral("地址错误");
    case 67:
        return QStringLiteral("无数据");
    default:
        return {};
    }
}

} // namespace protocol
