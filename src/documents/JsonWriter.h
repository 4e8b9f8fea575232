#pragma once

#include <QByteArray>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A small pretty JSON writer that appends straight into one buffer: 2-space indent, one member
// or element per line, `"key": value`, empty containers as `[]` and `{}`.
//
// The caller emits the members of every object with their keys in ascending byte order; the
// writer does not sort (debug builds assert the order). Values are written in document order, so
// a value must follow each key() and the containers must be closed in the order they were opened.
class JsonWriter {
public:
    // `expectedSize` is the caller's estimate of the document size, reserved up front.
    explicit JsonWriter(qsizetype expectedSize = 0);
    // Writes into `reuse`'s memory when it is not shared, growing it only when the document needs
    // more; take() then keeps all of it, for the caller to hand back next time.
    JsonWriter(qsizetype expectedSize, QByteArray reuse);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The next member's key; plain text, escaped like any string.
    void key(std::string_view utf8);

    void string(QStringView text);
    void string(std::string_view utf8);
    void integer(qint64 value);
    // Shortest text that reads back to the same double; integral values without a fraction or
    // exponent. Infinities and NaN, which JSON cannot hold, are written as null.
    void number(double value);
    void boolean(bool value);
    void null();
    // Text a writer put at this same depth, copied as is after the separator and indentation
    // written before any value: one value, or in an array several consecutive elements with the
    // separators between them. Lets a document reuse the unchanged parts of an earlier one.
    void encoded(std::string_view text);

    // Bytes written so far: where the next text goes.
    qsizetype offset() const { return m_pos - m_buffer.constData(); }

    // The finished document, ending with a newline.
    QByteArray take();

private:
    void beforeValue();
    void newline(qsizetype depth);
    // Makes room for at least `bytes` more bytes at m_pos.
    void ensure(qsizetype bytes)
    {
        if (m_end - m_pos < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);
    void put(char c) { *m_pos++ = c; }
    void put(std::string_view text);
    // Writes the quoted string, leaving room for `extra` more bytes.
    void escapedUtf8(std::string_view utf8, qsizetype extra = 0);

    QByteArray m_buffer;
    char *m_pos = nullptr;
    char *m_end = nullptr;
    struct Level {
        bool isObject = false;
        bool hasElement = false;
    };
    // The open containers, outermost first.
    std::vector<Level> m_levels;
    bool m_afterKey = false;
    bool m_keepCapacity = false;
#ifndef NDEBUG
    std::vector<std::string> m_lastKey;
#endif
};

} // namespace corvane
