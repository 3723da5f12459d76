#include "platform/files/cp1252.h"

#include <gtest/gtest.h>

using namespace files;

TEST(Windows1252, MapsEachByteToItsCharacterAndBack)
{
    struct Case {
        const char *bytes;
        char16_t character;
    };
    const std::vector<Case> cases = {
        {"A", u'A'},         {"\xE9", u'é'},      {"\x80", u'€'},      {"\x9C", u'œ'},
        {"\x9F", u'Ÿ'},      {"\xA0", u'\u00A0'}, {"\x81", u'\u0081'}, {"\x8D", u'\u008D'},
        {"\x8F", u'\u008F'}, {"\x90", u'\u0090'}, {"\x9D", u'\u009D'}, {"\x92", u'\u2019'},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FromWindows1252(c.bytes), QString(QChar(c.character)))
            << QByteArray(c.bytes).toHex().constData();
        EXPECT_EQ(ToWindows1252(QString(QChar(c.character))), QByteArray(c.bytes))
            << QByteArray(c.bytes).toHex().constData();
    }
}

TEST(Windows1252, EveryByteStringSurvivesADecodeAndEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
}

TEST(Windows1252, WritesAQuestionMarkForACharacterItCannotHold)
{
    EXPECT_EQ(ToWindows1252(QStringLiteral("a\u0151b")), QByteArray("a?b"));
    EXPECT_EQ(ToWindows1252(QStringLiteral("\u65E5")), QByteArray("?"));
    // A character beyond the BMP is one character, so one "?".
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
}

TEST(Utf8, ValidityFollowsTheStandard)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"plain ascii", true},
        {"", true},
        {"\xC3\xA9t\xC3\xA9", true}, // été
        {"\xF0\x9F\x98\x80", true},  // beyond the BMP
        {"\xE9t\xE9", false},        // Windows-1252 été
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong, three bytes
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE2\x82", false},         // cut short at the end
        {"\xE2\x82x", false},        // cut short inside
        {"\x80", false},             // a lone continuation byte
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
}

TEST(TextDecoding, ReadsUtf8OnlyWhenTheBytesAreUtf8BeyondAscii)
{
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    };
    const std::vector<Case> cases = {
        {"Ste", TextEncoding::Windows1252, QStringLiteral("Ste")},
        {"Soci\xE9t\xE9", TextEncoding::Windows1252, QStringLiteral("Société")},
        {"Soci\xC3\xA9t\xC3\xA9", TextEncoding::Utf8, QStringLiteral("Société")},
        {"\xEF\xBB\xBFSte", TextEncoding::Utf8, QStringLiteral("Ste")},
    };
    for (const Case &c : cases) {
        TextEncoding detected{};
        EXPECT_EQ(DecodeText(c.bytes, &detected), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(detected, c.encoding) << c.bytes.toHex().constData();
    }
}
