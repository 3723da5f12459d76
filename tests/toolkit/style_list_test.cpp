#include "toolkit/style_list.h"

#include "platform/runtime/errors.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <clocale>
#include <string>

namespace
{

using namespace toolkit;

// The ten default lines as the version-9 editions expect them.
const char *const DefaultLines[] = {
    "Type:T/Niveau:1/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/"
    "Charset:0/Strikethrough:Faux/Underline:Vrai/",
    "Type:T/Niveau:2/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/"
    "Charset:0/Strikethrough:Faux/Underline:Vrai/",
    "Type:T/Niveau:3/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/"
    "Charset:0/Strikethrough:Faux/Underline:Vrai/",
    "Type:T/Niveau:4/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/"
    "Charset:0/Strikethrough:Faux/Underline:Vrai/",
    "Type:T/Niveau:5/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/"
    "Charset:0/Strikethrough:Faux/Underline:Vrai/",
    "Type:T/Niveau:6/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/"
    "Charset:0/Strikethrough:Faux/Underline:Vrai/",
    "Type:/Niveau:1/Forecolor:8421504/Backcolor:16777215/Name:Verdana/Bold:Faux/Italic:Faux/"
    "Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/",
    "Type:/Niveau:2/Forecolor:12632256/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/"
    "Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/",
    "Type:S/Niveau:/Forecolor:128/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Faux/Size:10/"
    "Charset:0/Strikethrough:Faux/Underline:Faux/",
    "Type:/Niveau:/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Faux/Italic:Faux/Size:10/"
    "Charset:0/Strikethrough:Faux/Underline:Faux/",
};

const QString BlankLine = QStringLiteral("Type:/Niveau:/Forecolor:0/Backcolor:0/Name:/Bold:Faux/"
                                         "Italic:Faux/Size:0/Charset:0/Strikethrough:Faux/"
                                         "Underline:Faux/");

/// A recognisable old-file line: its own font name and colour.
QString oldLine(int i)
{
    return QStringLiteral("Type:/Niveau:/Forecolor:%1/Backcolor:16777215/Name:Police%1/Bold:Faux/"
                          "Italic:Vrai/Size:9,5/Charset:0/Strikethrough:Faux/Underline:Faux/")
        .arg(i);
}

QString crlf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

TEST(ExtraitJeton, CutsAtTheFirstSeparatorWithoutRegardToCase)
{
    const struct {
        QString text;
        QString separator;
        QString token;
        QString rest;
    } cases[] = {
        {"A/B", "/", "A", "B"},
        {"A/B/C", "/", "A", "B/C"},
        {"A", "/", "A", ""},
        {"", "/", "", ""},
        {"/B", "/", "", "B"},
        {"A/", "/", "A", ""},
        {"aXb", "x", "a", "b"},
        {"L1\r\nL2", "\r\n", "L1", "L2"},
        {QString(40000, QLatin1Char('a')) + "/z", "/", QString(40000, QLatin1Char('a')), "z"},
    };
    for (const auto &c : cases) {
        QString text = c.text;
        EXPECT_EQ(ExtraitJeton(text, c.separator), c.token) << qPrintable(c.text.left(20));
        EXPECT_EQ(text, c.rest) << qPrintable(c.text.left(20));
    }
}

TEST(InitPolicesDefaut, GivesTheTenDefaultStylesEveryTime)
{
    EtatPolices etat;
    InitPolicesDefaut(etat);
    etat.TabPolicesDefaut[3].Name = QStringLiteral("Arial");
    InitPolicesDefaut(etat);
    for (int i = 0; i < NombrePolicesDefaut; ++i)
        EXPECT_EQ(TexteStyle(etat.TabPolicesDefaut[i]), DefaultLines[i]) << i;
    // The two components' lines, as the craftsman conversions add them in one block.
    EXPECT_EQ(TexteStyle(etat.TabPolicesDefaut[6]) + "\r\n" + TexteStyle(etat.TabPolicesDefaut[7]),
              "Type:/Niveau:1/Forecolor:8421504/Backcolor:16777215/Name:Verdana/Bold:Faux/"
              "Italic:Faux/Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/\r\n"
              "Type:/Niveau:2/Forecolor:12632256/Backcolor:16777215/Name:Verdana/Bold:Vrai/"
              "Italic:Vrai/Size:10/Charset:0/Strikethrough:Faux/Underline:Faux/");
}

TEST(LitPolices, ReadsLinesIntoEntries)
{
    StyleLigne full;
    full.Type = "T";
    full.Niveau = "2";
    full.ForeColor = 255;
    full.BackColor = 16777215;
    full.Name = "Times New Roman";
    full.Bold = true;
    full.Size = 10.5;
    full.Charset = 2;
    full.Underline = true;
    StyleLigne typeT;
    typeT.Type = "T";
    StyleLigne a;
    a.Type = "A";
    StyleLigne b;
    b.Type = "B";
    StyleLigne c;
    c.Type = "C";
    auto with = [](auto change) {
        StyleLigne s;
        change(s);
        return s;
    };

    const struct {
        const char *what;
        QString text;
        std::vector<StyleLigne> expected;
    } cases[] = {
        {"every key",
         "Type:T/Niveau:2/Forecolor:255/Backcolor:16777215/Name:Times New Roman/"
         "Bold:Vrai/Italic:Faux/Size:10,5/Charset:2/Strikethrough:Faux/"
         "Underline:Vrai/\r\n",
         {full}},
        {"three lines, the last line break adds nothing",
         "Type:A/\r\nType:B/\r\nType:C/\r\n",
         {a, b, c}},
        {"an empty line keeps its index", "Type:A/\r\n\r\nType:B/", {a, StyleLigne{}, b}},
        {"keys in any case, in any order", "niveau:2/TYPE:T/", {with([](StyleLigne &s) {
             s.Type = "T";
             s.Niveau = "2";
         })}},
        {"other keys ignored", "Color:5/Type:T/", {typeT}},
        {"no blank before the colon", "Type :T/", {StyleLigne{}}},
        {"values keep their blanks", "Name: Verdana /", {with([](StyleLigne &s) {
             s.Name = " Verdana ";
         })}},
        {"last item without its slash", "Type:T", {typeT}},
        {"an item without colon is an empty value", "Type:T/Type", {StyleLigne{}}},
        {"size with a point", "Size:10.5/", {with([](StyleLigne &s) { s.Size = 10.5; })}},
        {"size of letters", "Size:abc/", {StyleLigne{}}},
        {"Booleans in words of either language",
         "Bold:vrai/Italic:TRUE/Underline:Faux/",
         {with([](StyleLigne &s) {
             s.Bold = true;
             s.Italic = true;
         })}},
        {"colour in hexadecimal", "Forecolor:&HFF/", {with([](StyleLigne &s) {
             s.ForeColor = 255;
         })}},
        {"empty text", "", {}},
    };
    for (const auto &cs : cases) {
        EtatPolices etat;
        LitPolices(etat, cs.text);
        ASSERT_EQ(etat.TabPolices.size(), cs.expected.size()) << cs.what;
        for (size_t i = 0; i < cs.expected.size(); ++i)
            EXPECT_EQ(TexteStyle(etat.TabPolices[i]), TexteStyle(cs.expected[i]))
                << cs.what << " entry " << i;
    }
}

TEST(LitPolices, RaisesConversionErrorsKeepingWhatWasRead)
{
    const struct {
        const char *secondLine;
        int error;
    } cases[] = {
        {"Forecolor:rouge/", 13},
        {"Backcolor:/", 13},
        {"Charset:40000/", 6},
        {"Bold:Oui/", 13},
    };
    for (const auto &c : cases) {
        EtatPolices etat;
        int error = 0;
        try {
            LitPolices(etat, QStringLiteral("Type:A/\r\n") + c.secondLine);
        } catch (const runtime::Error &e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error) << c.secondLine;
        ASSERT_FALSE(etat.TabPolices.empty()) << c.secondLine;
        EXPECT_EQ(etat.TabPolices[0].Type, "A") << c.secondLine;
    }
}

TEST(ReconstruitPolices, MovesTheOldComponentStylesAndFillsInTheSectionDefaults)
{
    QStringList oldLines;
    for (int i = 0; i < 12; ++i)
        oldLines << oldLine(i);
    auto rebuilt = [&](int count) {
        EtatPolices etat;
        return ReconstruitPolices(etat, crlf(oldLines.mid(0, count)));
    };
    const struct {
        int oldCount;
        QStringList expected;
    } cases[] = {
        {6,
         {oldLine(0), oldLine(1), DefaultLines[2], DefaultLines[3], DefaultLines[4],
          DefaultLines[5], oldLine(2), oldLine(3), oldLine(4), oldLine(5)}},
        {2,
         {oldLine(0), oldLine(1), DefaultLines[2], DefaultLines[3], DefaultLines[4],
          DefaultLines[5], BlankLine, BlankLine, BlankLine, BlankLine}},
        {12,
         {oldLine(0), oldLine(1), DefaultLines[2], DefaultLines[3], DefaultLines[4],
          DefaultLines[5], oldLine(2), oldLine(3), oldLine(4), oldLine(5)}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rebuilt(c.oldCount), crlf(c.expected)) << c.oldCount;

    EtatPolices etat;
    EXPECT_EQ(ReconstruitPolices(etat, QString()), QString());
}

TEST(ReconstruitPolices, WritesTheSameBytesWhateverTheLocale)
{
    const QString old = crlf({oldLine(0), oldLine(1), oldLine(2)});
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    const QLocale savedQt;
    auto underLocale = [&](QLocale::Language language, QLocale::Territory territory,
                           const char *cLocale) {
        QLocale::setDefault(QLocale(language, territory));
        std::setlocale(LC_ALL, cLocale);
        EtatPolices etat;
        return ReconstruitPolices(etat, old).toLatin1();
    };
    const QByteArray english = underLocale(QLocale::English, QLocale::UnitedStates, "C");
    const QByteArray german = underLocale(QLocale::German, QLocale::Germany, "C.UTF-8");
    QLocale::setDefault(savedQt);
    std::setlocale(LC_ALL, savedC.c_str());

    EXPECT_EQ(english, german);
    EXPECT_TRUE(english.contains("/Size:9,5/")) << english.constData();
    EXPECT_TRUE(english.contains("/Bold:Vrai/")) << english.constData();
    EXPECT_TRUE(english.endsWith("Underline:Faux/\r\n"));
    EXPECT_EQ(english.count("\r\n"), 10);
}

} // namespace
