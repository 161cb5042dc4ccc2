#pragma once
// The numeric text rules shared by the live display and the operator commands. They follow the
// classic BASIC reading of numbers: blanks, tabs and line feeds are ignored, reading stops at the
// first character that cannot continue the number, and "&H" introduces hexadecimal.

#include <QString>
#include <QStringView>
#include <optional>

namespace numtext {

// ASCII digit 0-9; hexadecimal digit 0-9, A-F, a-f.
bool isDecimalDigit(QChar c);
bool isHexDigit(QChar c);
// True for a non-empty text of hexadecimal digits only.
bool isHexText(QStringView text);

// A text as the operator meant it: full-width digits, signs, points and letters, as a Chinese
// input method types them, turned into their ASCII forms (compatibility normalisation).
QString asciiForms(QStringView text);

// Leading number of a text; 0 when there is none. "&H" + hex digits follows signedHexValue; a
// hex text of more than eight significant digits gives its (unsigned, too large) value so that
// every range test refuses it.
double readNumber(QStringView text);

// The number that the whole text is, by the rules of readNumber (blanks, tabs and line feeds
// dropped first), or nullopt when anything else is left over or there is no number at all.
// Full-width forms (１２３, －５, １．５) read as their ASCII forms.
std::optional<double> parseNumber(QStringView text);

// Hex digits at the start of the text: 1-4 digits are signed 16-bit, 5-8 signed 32-bit (leading
// zeros count). More than eight digits keep their low 32 bits. No digit gives 0.
qint32 signedHexValue(QStringView text);

// Rounded (halves to even) signed 32-bit value in upper-case hex, no leading zeros; negatives as
// eight-digit two's complement. Empty when the value is outside the signed 32-bit range.
std::optional<QString> hexText(double value);

// Shortest decimal text: "18", "-1", "1.5".
QString decimalText(double value);

// Round half to even, as every conversion to a whole number here does.
double roundHalfEven(double value);

} // namespace numtext
