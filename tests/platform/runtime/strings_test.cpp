#include "platform/runtime/strings.h"

#include "platform/runtime/errors.h"

#include <gtest/gtest.h>

using namespace runtime;

TEST(LeftChars, NeverEndsOnHalfACharacter)
{
    const QString emoji = QString::fromUtf8("😀");
    const QChar high = emoji.at(0);
    // One character each: a letter and its accent (2 units), three emojis joined by ZWJ (8), a
    // flag's two letters (4).
    const QString accent = QString::fromUtf8("e\u0301");
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧");
    const QString france = QString::fromUtf8("🇫🇷");
    struct Case {
        QString text;
        qsizetype length;
        QString expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 0, ""},
        {"ab" + emoji + "c", 3, "ab"}, // the pair straddles the limit: left out whole
        {"ab" + emoji + "c", 4, "ab" + emoji},
        {emoji + emoji, 1, ""},
        {emoji, 2, emoji},
        {QString("ab") + high + "c", 3, QString("ab") + high}, // a lone half is no pair to keep
        // What a reader sees as one character is kept or left out whole.
        {"St" + accent + "phane", 3, "St"},
        {"St" + accent + "phane", 4, "St" + accent},
        {"ab" + family + "c", 5, "ab"},
        {"ab" + family + "c", 9, "ab"},
        {"ab" + family + "c", 10, "ab" + family},
        {france + "x", 2, ""},
        {france + france, 6, france},
        {france + france, 8, france + france},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeftChars(c.text, c.length), c.expected)
            << c.text.toStdString() << " " << c.length;

    try {
        LeftChars("abc", -1);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.number(), err::InvalidProcedureCall);
    }
}

TEST(FirstChar, TakesTheWholeCharacter)
{
    const QString emoji = QString::fromUtf8("😀");
    EXPECT_EQ(FirstChar(emoji + "F"), emoji);
    EXPECT_EQ(FirstChar("FM"), "F");
    EXPECT_EQ(FirstChar(""), "");
    EXPECT_EQ(FirstChar(emoji.left(1)), emoji.left(1));
    EXPECT_EQ(FirstChar(QString::fromUtf8("e\u0301x")), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(FirstChar(QString::fromUtf8("🇫🇷🇧🇪")), QString::fromUtf8("🇫🇷"));
}
