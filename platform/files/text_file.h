#pragma once

#include "platform/files/cp1252.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files
{

/// The lines of a text, split at CR LF, at a lone CR and at a lone LF, so that a file edited on
/// Linux reads line by line too. A line end closing the text starts no further line.
QStringList SplitLines(const QString &text);

/// Sequential reading of a text file line by line (Open ... For Input, Line Input #, EOF). The
/// file is decoded as a whole: UTF-8 when it is valid UTF-8 (a byte order mark dropped), else
/// Windows-1252.
class TextReader
{
public:
    /// Opens and reads the file. Raises 53 when it is missing, 75 when it is a folder, 70 when it
    /// cannot be read.
    explicit TextReader(const QString &path);

    /// True once every line has been read (EOF).
    bool AtEnd() const { return next_ >= lines_.size(); }
    /// The next line without its line end (Line Input #). Raises 62 past the end.
    QString LineInput();
    /// The encoding the file was read in.
    TextEncoding encoding() const { return encoding_; }

private:
    QStringList lines_;
    qsizetype next_ = 0;
    TextEncoding encoding_ = TextEncoding::Windows1252;
};

/// Every line of a text file, read as TextReader reads it.
QStringList ReadLines(const QString &path);

/// Sequential writing of a text file (Open ... For Output / For Append, Print #) in the suite's
/// encoding, Windows-1252, with CR LF line ends. The file is closed by Close or the destructor.
/// Text is kept in a buffer and written as it fills: a write that fails raises from the call
/// that wrote, 61 when the disk is full, 75 otherwise.
class TextWriter
{
public:
    enum class Mode {
        Output, ///< creates the file, replacing one of that name
        Append, ///< adds to the end of the file, creating it when missing
    };

    /// Opens the file. Raises 76 when its folder is missing, 75 when the path is a folder, 61
    /// when the disk is full, 70 when it cannot be written.
    explicit TextWriter(const QString &path, Mode mode = Mode::Output);
    ~TextWriter();
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;

    /// Writes text without a line end (Print # with a final ";").
    void Print(const QString &text);
    /// Writes a line followed by CR LF (Print #).
    void PrintLine(const QString &line = QString());
    /// Closes the file. Raises 61 or 75 when what was written could not be saved.
    void Close();

private:
    /// Writes the buffer out; raises as Close.
    void flush();

    int fd_ = -1;
    QByteArray buffer_;
    QString path_;
};

} // namespace files
