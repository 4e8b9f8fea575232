/*
 * Tests JsonWriter, which builds a pretty-printed JSON text from calls made in document order and
 * hands it over through take(). It checks how strings and keys are escaped and encoded as UTF-8.
 * It checks how doubles and 64-bit integers are spelled so they read back exactly. It checks how
 * nested arrays and objects are indented, and that the buffer grows past its initial size
 * estimate. In every case shown here, take() returns text ending in a newline.
 */
#include "documents/JsonWriter.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <limits>

using namespace corvane;
using namespace std::string_view_literals;

namespace {

// Writes one value alone; the trailing newline from take() is kept, so callers either strip it or
// append it to the expectation.
QByteArray writtenString(const QString &text)
{
    JsonWriter writer;
    writer.string(text);
    return writer.take();
}

QByteArray writtenNumber(double value)
{
    JsonWriter writer;
    writer.number(value);
    return writer.take();
}

} // namespace

class JsonWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void string_isEscapedPerJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QStringLiteral("Buy seeds") << QByteArray("\"Buy seeds\"");
        QTest::newRow("empty") << QString() << QByteArray("\"\"");
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes") << QStringLiteral("\n\t\r\b\f") << QByteArray("\"\\n\\t\\r\\b\\f\"");
        // The explicit length keeps the embedded U+0000, which would otherwise end the text.
        QTest::newRow("other controls") << QString::fromUtf16(u"\u0000\u0001\u001f", 3)
                                        << QByteArray("\"\\u0000\\u0001\\u001f\"");
        // Only the characters JSON requires are escaped; slash and DEL (0x7f) pass through
        // unchanged.
        QTest::newRow("slash and DEL as is") << QStringLiteral("a/b\u007f") << QByteArray("\"a/b\x7f\"");
        QTest::newRow("two- and three-byte UTF-8")
            << QStringLiteral("é “x” ’") << QByteArray("\"\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x99\"");
        QTest::newRow("emoji (surrogate pair)") << QStringLiteral("🌱") << QByteArray("\"\xF0\x9F\x8C\xB1\"");
        // An unpaired surrogate has no UTF-8 form, so it is replaced by U+FFFD, written as the
        // three bytes EF BF BD.
        QTest::newRow("lone surrogate") << QString::fromUtf16(u"a\xD800z", 3) << QByteArray("\"a\xEF\xBF\xBDz\"");
        QTest::newRow("surrogate at the end") << QString::fromUtf16(u"a\xD83C", 2) << QByteArray("\"a\xEF\xBF\xBD\"");
    }
    void string_isEscapedPerJson()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(writtenString(text), expected + '\n');
    }

    void key_isEscapedLikeStrings()
    {
        JsonWriter writer;
        writer.beginObject();
        writer.key("a\"\n"sv);
        writer.string("\x01"sv);
        writer.endObject();
        // Object members are indented by two spaces, and a space follows each colon.
        QCOMPARE(writer.take(), QByteArray("{\n  \"a\\\"\\n\": \"\\u0001\"\n}\n"));
    }

    void number_readsBackExactly_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("integral") << 28.0 << QByteArray("28");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        // Negative zero loses its sign; it still reads back equal because -0.0 == 0.0.
        QTest::newRow("negative zero") << -0.0 << QByteArray("0");
        QTest::newRow("map limit") << 1e5 << QByteArray("100000");
        QTest::newRow("negative integral") << -3.0 << QByteArray("-3");
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("half") << 40.5 << QByteArray("40.5");
        // The shortest digits that round-trip are written, so 0.1 + 0.2 needs all 17 significant
        // digits.
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        QTest::newRow("just below the limit") << 99999.99999999999 << QByteArray("99999.99999999999");
        // Integral values up to 2^53 are written in plain digits.
        QTest::newRow("2^53") << 9007199254740992.0 << QByteArray("9007199254740992");
        QTest::newRow("huge") << 1e300 << QByteArray("1e+300");
        // Plain digits here would read back as an integer too large for 64 bits.
        QTest::newRow("whole, beyond 64 bits") << 19223372036854775807.5 << QByteArray("1.9223372036854776e+19");
        // 2^64 is integral but past the 64-bit range, so it takes the exponent form, as does -2^63
        // below.
        QTest::newRow("2^64") << 18446744073709551616.0 << QByteArray("1.8446744073709552e+19");
        QTest::newRow("-2^63") << -9223372036854775808.0 << QByteArray("-9.223372036854776e+18");
        QTest::newRow("tiny") << 5e-324 << QByteArray("5e-324");
        QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
    }
    void number_readsBackExactly()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        // chopped(1) drops the trailing newline before comparing.
        const QByteArray written = writtenNumber(value).chopped(1);
        QCOMPARE(written, expected);
        double back = 0;
        // from_chars must consume every character and give back the identical double.
        const auto result = std::from_chars(written.constData(), written.constData() + written.size(), back);
        QCOMPARE(result.ptr, written.constData() + written.size());
        QCOMPARE(back, value);
    }

    void number_notFinite_isWrittenAsNull()
    {
        // NaN and the infinities have no JSON spelling, so each is written as null.
        QCOMPARE(writtenNumber(std::nan("")), QByteArray("null\n"));
        QCOMPARE(writtenNumber(std::numeric_limits<double>::infinity()), QByteArray("null\n"));
        QCOMPARE(writtenNumber(-std::numeric_limits<double>::infinity()), QByteArray("null\n"));
    }

    void integer_isDecimal()
    {
        JsonWriter writer;
        writer.beginArray();
        writer.integer(0);
        writer.integer(-1);
        writer.integer(std::numeric_limits<qint64>::min());
        writer.integer(std::numeric_limits<qint64>::max());
        writer.endArray();
        // Each array element sits on its own line, with a comma after every element but the last;
        // both 64-bit limits are written in full.
        QCOMPARE(writer.take(), QByteArray("[\n  0,\n  -1,\n  -9223372036854775808,\n  9223372036854775807\n]\n"));
    }

    void nestedDocument_isPrettyPrinted()
    {
        JsonWriter writer;
        writer.beginObject();
        writer.key("a"sv);
        writer.beginArray();
        writer.endArray();
        writer.key("b"sv);
        writer.beginObject();
        writer.endObject();
        writer.key("c"sv);
        writer.beginArray();
        writer.beginObject();
        writer.key("d"sv);
        writer.boolean(true);
        writer.key("e"sv);
        writer.boolean(false);
        writer.endObject();
        writer.null();
        writer.endArray();
        writer.endObject();
        // Empty containers stay on one line as [] and {}.
        QCOMPARE(writer.take(), QByteArray("{\n"
                                           "  \"a\": [],\n"
                                           "  \"b\": {},\n"
                                           "  \"c\": [\n"
                                           "    {\n"
                                           "      \"d\": true,\n"
                                           "      \"e\": false\n"
                                           "    },\n"
                                           "    null\n"
                                           "  ]\n"
                                           "}\n"));
    }

    void longOutput_growsPastTheEstimate()
    {
        // A tiny estimate, deep indentation and long strings force the buffer to grow repeatedly.
        const QString longText(100000, QChar(u'\u00E9'));
        JsonWriter writer(1);
        constexpr int depth = 40;
        for (int i = 0; i < depth; ++i)
            writer.beginArray();
        writer.string(longText);
        writer.string(longText);
        for (int i = 0; i < depth; ++i)
            writer.endArray();
        const QByteArray written = writer.take();
        // Both strings sit 40 levels deep, so each line is indented by 80 spaces. Each é takes two
        // UTF-8 bytes, so each quoted line holds 200,000 bytes of text.
        const QByteArray line = QByteArray(2 * depth, ' ') + '"' + longText.toUtf8() + '"';
        const QByteArray lines = '\n' + line + ",\n" + line + '\n';
        QVERIFY(written.contains(lines));
        // The start and end show the indentation growing and shrinking by two spaces per level.
        QVERIFY(written.startsWith("[\n  [\n    ["));
        QVERIFY(written.endsWith("  ]\n]\n"));
    }
};

QTEST_GUILESS_MAIN(JsonWriterTest)
#include "tst_jsonwriter.moc"
