#pragma once
// The request kinds that label an operator request in the request slot. They are the window's own
// words and are compared as exact texts.

#include <QString>

namespace exchange::kinds {

inline const QString Read = QStringLiteral("读");    // read one data register (16 or 32 bits)
inline const QString Write = QStringLiteral("写");   // write one data register
inline const QString Query = QStringLiteral("查询"); // query one contact
inline const QString Set = QStringLiteral("置位");   // set one contact
inline const QString Reset = QStringLiteral("复位"); // reset one contact
inline const QString Mode = QStringLiteral("运行");  // RUN or PROG

} // namespace exchange::kinds
