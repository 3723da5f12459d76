#include "platform/files/text_file.h"

#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFileInfo>

namespace files
{

namespace
{

constexpr int kInputPastEndOfFile = 62;

} // namespace

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

TextReader::TextReader(const QString &path)
{
    const QFileInfo info(ResolveNoCase(path));
    if (!info.exists())
        runtime::Raise(err::FileNotFound, path);
    if (info.isDir())
        runtime::Raise(err::PathFileAccess, path);
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        runtime::Raise(err::PermissionDenied, path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        runtime::Raise(err::PathFileAccess, path);
    lines_ = SplitLines(DecodeText(bytes, &encoding_));
}

QString TextReader::LineInput()
{
    if (AtEnd())
        runtime::Raise(kInputPastEndOfFile);
    return lines_.at(next_++);
}

QStringList ReadLines(const QString &path)
{
    TextReader reader(path);
    QStringList lines;
    while (!reader.AtEnd())
        lines.append(reader.LineInput());
    return lines;
}

TextWriter::TextWriter(const QString &path, Mode mode) : path_(path)
{
    const QString resolved = ResolveNoCase(path);
    const QFileInfo info(resolved);
    if (!info.dir().exists())
        runtime::Raise(err::PathNotFound, path);
    if (info.isDir())
        runtime::Raise(err::PathFileAccess, path);
    file_.setFileName(resolved);
    const QIODevice::OpenMode how = mode == Mode::Append
                                        ? QIODevice::WriteOnly | QIODevice::Append
                                        : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file_.open(how))
        runtime::Raise(err::PermissionDenied, path);
}

TextWriter::~TextWriter()
{
    file_.close(); // a failure here has no caller left to hear of it
}

void TextWriter::Print(const QString &text)
{
    const QByteArray bytes = ToWindows1252(text);
    if (!file_.isOpen() || file_.write(bytes) != bytes.size())
        runtime::Raise(err::PathFileAccess, path_);
}

void TextWriter::PrintLine(const QString &line)
{
    Print(line + QLatin1String("\r\n"));
}

void TextWriter::Close()
{
    if (!file_.isOpen())
        return;
    const bool flushed = file_.flush();
    file_.close();
    if (!flushed)
        runtime::Raise(err::PathFileAccess, path_);
}

} // namespace files
