#include "documents/JsonWriter.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace corvane {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Writes the escape sequence of an ASCII character that JSON does not allow as is.
char *escapeAscii(char *p, unsigned char c)
{
    *p++ = '\\';
    switch (c) {
    case '"':
        *p++ = '"';
        break;
    case '\\':
        *p++ = '\\';
        break;
    case '\n':
        *p++ = 'n';
        break;
    case '\t':
        *p++ = 't';
        break;
    case '\r':
        *p++ = 'r';
        break;
    case '\b':
        *p++ = 'b';
        break;
    case '\f':
        *p++ = 'f';
        break;
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hexDigits[c >> 4];
        *p++ = hexDigits[c & 0xF];
        break;
    }
    return p;
}

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

// Doubles up to 2^53 in magnitude that have no fraction are written as integers: 100000 rather
// than the shorter but odd-looking 1e+05. Every integer in that range is exact.
constexpr double largestPlainInteger = 9007199254740992.0;

} // namespace

JsonWriter::JsonWriter(qsizetype expectedSize)
{
    m_buffer.resize(std::max<qsizetype>(expectedSize, 256));
    m_pos = m_buffer.data();
    m_end = m_pos + m_buffer.size();
    m_levels.reserve(8);
}

JsonWriter::JsonWriter(qsizetype expectedSize, QByteArray reuse) : m_buffer(std::move(reuse)), m_keepCapacity(true)
{
    if (!m_buffer.isDetached())
        m_buffer = QByteArray();
    // All of the memory already there, without touching it: resize() leaves new bytes as they are.
    m_buffer.resize(std::max({expectedSize, qsizetype(256), m_buffer.capacity()}));
    m_pos = m_buffer.data();
    m_end = m_pos + m_buffer.size();
    m_levels.reserve(8);
}

void JsonWriter::grow(qsizetype bytes)
{
    const qsizetype used = m_pos - m_buffer.data();
    m_buffer.resize(std::max(m_buffer.size() * 2, used + bytes));
    m_pos = m_buffer.data() + used;
    m_end = m_buffer.data() + m_buffer.size();
}

void JsonWriter::put(std::string_view text)
{
    ensure(qsizetype(text.size()));
    std::copy(text.begin(), text.end(), m_pos);
    m_pos += text.size();
}

void JsonWriter::newline(qsizetype depth)
{
    // The usual shallow indents are one fixed-size copy of which only the needed part counts.
    static constexpr char spaces[] = "                                ";
    constexpr qsizetype block = sizeof spaces - 1;
    const qsizetype indent = 2 * depth;
    ensure(1 + std::max(indent, block));
    *m_pos++ = '\n';
    if (indent <= block) {
        std::memcpy(m_pos, spaces, block);
        m_pos += indent;
    } else {
        m_pos = std::fill_n(m_pos, indent, ' ');
    }
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty()) {
        Q_ASSERT_X(m_pos == m_buffer.data(), "JsonWriter", "only one value at the top level");
        return;
    }
    Level &level = m_levels.back();
    Q_ASSERT_X(!level.isObject, "JsonWriter", "an object member needs a key");
    if (level.hasElement) {
        ensure(1);
        put(',');
    }
    level.hasElement = true;
    newline(qsizetype(m_levels.size()));
}

void JsonWriter::key(std::string_view utf8)
{
    Q_ASSERT_X(!m_levels.empty() && m_levels.back().isObject && !m_afterKey, "JsonWriter", "a key outside an object");
    Level &level = m_levels.back();
#ifndef NDEBUG
    Q_ASSERT_X(!level.hasElement || m_lastKey.back() < utf8, "JsonWriter", "keys must be in ascending order");
    m_lastKey.back() = std::string(utf8);
#endif
    if (level.hasElement) {
        ensure(1);
        put(',');
    }
    level.hasElement = true;
    newline(qsizetype(m_levels.size()));
    escapedUtf8(utf8, 2);
    put(':');
    put(' ');
    m_afterKey = true;
}

void JsonWriter::beginObject()
{
    beforeValue();
    ensure(1);
    put('{');
    m_levels.push_back({true, false});
#ifndef NDEBUG
    m_lastKey.emplace_back();
#endif
}

void JsonWriter::endObject()
{
    Q_ASSERT_X(!m_levels.empty() && m_levels.back().isObject && !m_afterKey, "JsonWriter", "no object to end");
    const bool hadElement = m_levels.back().hasElement;
    m_levels.pop_back();
#ifndef NDEBUG
    m_lastKey.pop_back();
#endif
    if (hadElement)
        newline(qsizetype(m_levels.size()));
    ensure(1);
    put('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    ensure(1);
    put('[');
    m_levels.push_back({false, false});
#ifndef NDEBUG
    m_lastKey.emplace_back();
#endif
}

void JsonWriter::endArray()
{
    Q_ASSERT_X(!m_levels.empty() && !m_levels.back().isObject, "JsonWriter", "no array to end");
    const bool hadElement = m_levels.back().hasElement;
    m_levels.pop_back();
#ifndef NDEBUG
    m_lastKey.pop_back();
#endif
    if (hadElement)
        newline(qsizetype(m_levels.size()));
    ensure(1);
    put(']');
}

void JsonWriter::escapedUtf8(std::string_view utf8, qsizetype extra)
{
    // Worst case: every byte a control character written as \u00XX, plus the quotes.
    ensure(qsizetype(utf8.size()) * 6 + 2 + extra);
    char *p = m_pos;
    *p++ = '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c))
            p = escapeAscii(p, c);
        else
            *p++ = ch;
    }
    *p++ = '"';
    m_pos = p;
}

void JsonWriter::string(std::string_view utf8)
{
    beforeValue();
    escapedUtf8(utf8);
}

void JsonWriter::string(QStringView text)
{
    beforeValue();
    // Worst case: six bytes per UTF-16 unit (a control character as \u00XX), plus the quotes.
    ensure(text.size() * 6 + 2);
    char *p = m_pos;
    *p++ = '"';
    const char16_t *s = text.utf16();
    const char16_t *const end = s + text.size();
    while (s < end) {
        const char32_t c = *s++;
        if (c < 0x80) {
            if (needsEscape(static_cast<unsigned char>(c)))
                p = escapeAscii(p, static_cast<unsigned char>(c));
            else
                *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s)) {
            const char32_t u = QChar::surrogateToUcs4(char16_t(c), *s++);
            *p++ = char(0xF0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3F));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            // A lone surrogate has no UTF-8 form; it becomes U+FFFD, as QString::toUtf8() does.
            const char32_t u = QChar::isSurrogate(c) ? char32_t(0xFFFD) : c;
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    *p++ = '"';
    m_pos = p;
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    ensure(20);
    m_pos = std::to_chars(m_pos, m_end, value).ptr;
}

void JsonWriter::number(double value)
{
    if (!std::isfinite(value)) {
        null();
        return;
    }
    beforeValue();
    ensure(32);
    if (std::fabs(value) < largestPlainInteger && value == std::trunc(value)) {
        m_pos = std::to_chars(m_pos, m_end, qint64(value)).ptr;
        return;
    }
    char *const start = m_pos;
    m_pos = std::to_chars(m_pos, m_end, value).ptr;
    // A whole number beyond 64-bit integers may come out in plain digits, which readers take for
    // an integer too large to read: such a number is written with an exponent.
    if (std::fabs(value) >= 9223372036854775808.0 &&
        std::find_if(start, m_pos, [](char c) { return c == '.' || c == 'e'; }) == m_pos)
        m_pos = std::to_chars(start, m_end, value, std::chars_format::scientific).ptr;
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::null()
{
    beforeValue();
    put(std::string_view("null"));
}

void JsonWriter::encoded(std::string_view text)
{
    beforeValue();
    put(text);
}

QByteArray JsonWriter::take()
{
    Q_ASSERT_X(m_levels.empty() && !m_afterKey, "JsonWriter", "unfinished document");
    ensure(1);
    put('\n');
    m_buffer.truncate(m_pos - m_buffer.constData());
    // Estimates that were far off would leave a large unused tail in a buffer the caller keeps.
    if (!m_keepCapacity && m_buffer.capacity() - m_buffer.size() > m_buffer.size() / 4 + 4096)
        m_buffer.squeeze();
    m_pos = m_end = nullptr;
    return std::move(m_buffer);
}

} // namespace corvane
