#include "platform/files/text_file.h"

#include "platform/files/files.h"
#include "platform/files/files_p.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace files
{

namespace
{

constexpr int kInputPastEndOfFile = 62;
// What the writer keeps before it writes.
constexpr qsizetype kBufferSize = 64 * 1024;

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
    const int how = mode == Mode::Append ? O_APPEND : O_TRUNC;
    fd_ =
        ::open(QFile::encodeName(resolved).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | how, 0666);
    if (fd_ < 0)
        runtime::Raise(detail::WriteErrorNumber(errno, err::PermissionDenied), path);
}

TextWriter::~TextWriter()
{
    // A failure here has no caller left to hear of it.
    if (fd_ >= 0) {
        detail::WriteAll(fd_, buffer_);
        ::close(fd_);
    }
}

void TextWriter::Print(const QString &text)
{
    if (fd_ < 0)
        runtime::Raise(err::PathFileAccess, path_);
    buffer_ += ToWindows1252(text);
    if (buffer_.size() >= kBufferSize)
        flush();
}

void TextWriter::PrintLine(const QString &line)
{
    Print(line + QLatin1String("\r\n"));
}

void TextWriter::flush()
{
    const bool written = detail::WriteAll(fd_, buffer_);
    const int error = errno;
    buffer_.clear();
    if (!written)
        runtime::Raise(detail::WriteErrorNumber(error, err::PathFileAccess), path_);
}

void TextWriter::Close()
{
    if (fd_ < 0)
        return;
    const int fd = std::exchange(fd_, -1);
    const bool written = detail::WriteAll(fd, buffer_);
    int error = errno;
    buffer_.clear();
    const bool closed = detail::CloseFile(fd);
    if (written && !closed)
        error = errno;
    if (!written || !closed)
        runtime::Raise(detail::WriteErrorNumber(error, err::PathFileAccess), path_);
}

} // namespace files
