#include "platform/files/text_file.h"

#include "platform/runtime/errors.h"
#include "support/temp_folder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace files;

namespace
{

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const runtime::Error &e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(TextReader, SplitsAtEveryKindOfLineEndAndDecodesTheFile)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"Tecmora\r\n12000\r\n", {"Tecmora", "12000"}},
        {"Tecmora\n12000", {"Tecmora", "12000"}},
        {"Tecmora\r12000\r", {"Tecmora", "12000"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\n\n", {"a", "", "b", ""}},
        {"\r\n", {""}},
        {"", {}},
        {"Soci\xE9t\xE9 \x80\r\n", {QStringLiteral("Société €")}},
        {"Soci\xC3\xA9t\xC3\xA9\n", {QStringLiteral("Société")}},
        {"\xEF\xBB\xBFSte\r\n", {"Ste"}},
    };
    testing_support::TempFolder temp;
    for (const Case &c : cases) {
        writeBytes(temp.file("Ste.dat"), c.bytes);
        EXPECT_EQ(ReadLines(temp.file("STE.DAT")), c.lines) << c.bytes.toHex().constData();
    }
}

TEST(TextReader, ReadsLineByLineAndRaisesPastTheEnd)
{
    testing_support::TempFolder temp;
    writeBytes(temp.file("Tecmo.dat"), "Nom\r\n13000\r\n");
    TextReader reader(temp.file("Tecmo.dat"));
    EXPECT_EQ(reader.LineInput(), "Nom");
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.LineInput(), "13000");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(errorOf([&] { reader.LineInput(); }), 62);
    EXPECT_EQ(errorOf([&] { TextReader missing(temp.file("No.dat")); }), 53);
    EXPECT_EQ(errorOf([&] { TextReader folder(temp.path()); }), 75);
}

TEST(TextWriter, WritesWindows1252LinesWithCrLf)
{
    testing_support::TempFolder temp;
    {
        TextWriter out(temp.file("Ste.Dat"));
        out.PrintLine(QStringLiteral("Société Œuvre"));
        out.Print("13");
        out.PrintLine("000");
    }
    EXPECT_EQ(readBytes(temp.file("Ste.Dat")), "Soci\xE9t\xE9 \x8C"
                                               "uvre\r\n13000\r\n");

    TextWriter again(temp.file("STE.DAT"), TextWriter::Mode::Append);
    again.PrintLine("fin");
    again.Close();
    EXPECT_EQ(readBytes(temp.file("Ste.Dat")), "Soci\xE9t\xE9 \x8C"
                                               "uvre\r\n13000\r\nfin\r\n");

    EXPECT_EQ(errorOf([&] { TextWriter missing(temp.file("No/Ste.Dat")); }), 76);
}
