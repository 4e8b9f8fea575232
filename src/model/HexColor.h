#pragma once

#include <QString>

#include <algorithm>

namespace corvane {

// The hexadecimal digits of a task's colour text, shared by its validation and its accent.
inline bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// "#" and six hexadecimal digits; non-ASCII characters are never hex digits, so seven UTF-16
// units of which the last six are hex digits is exactly seven UTF-8 bytes.
inline bool isColorForm(const QString &color)
{
    return color.size() == 7 && color.front() == u'#' && std::all_of(color.cbegin() + 1, color.cend(), isHexDigit);
}

inline int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    return (u | 0x20) - u'a' + 10;
}

} // namespace corvane
