#include "platform/ini/private_profile.h"

#include "platform/files/cp1252.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace ini
{

namespace
{

using files::TextEncoding;

// Why this thread's last write failed, as GetLastError keeps it on Windows.
thread_local int lastWriteError = 0;

bool refused(int error)
{
    lastWriteError = error;
    return false;
}

// Profile calls of one process are serialised, as Windows serialises them.
QMutex &profileMutex()
{
    static QMutex mutex;
    return mutex;
}

// The configured Windows folder, with a lock of its own: profile calls read it while they hold
// the profile lock.
QMutex &folderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &configuredWindowsFolder()
{
    static QString folder;
    return folder;
}

constexpr QByteArrayView kBom("\xEF\xBB\xBF", 3);

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') ||
           c == QLatin1Char('\f');
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// One line of the file with its own line end ("" for a last line without one), so that a
// rewrite gives back every line it does not change byte for byte.
struct Line {
    QString text;
    QString end;
};

enum class Kind { Other, Section, Key };

// What a line means to the profile functions.
struct Entry {
    Kind kind = Kind::Other;
    QStringView name;      ///< section or key name, blanks trimmed
    QStringView value;     ///< key value, blanks trimmed
    qsizetype nameEnd = 0; ///< where the key name ends in the line, for an in-place rewrite
};

Entry parse(const QString &line)
{
    Entry entry;
    const QStringView text = trimmed(line);
    if (text.isEmpty() || text.startsWith(QLatin1Char(';')))
        return entry; // blank or comment
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close > 0) {
            entry.kind = Kind::Section;
            entry.name = trimmed(text.sliced(1, close - 1));
        }
        return entry;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return entry;
    const QStringView name = trimmed(QStringView(line).first(equals));
    if (name.isEmpty())
        return entry;
    entry.kind = Kind::Key;
    entry.name = name;
    entry.value = trimmed(QStringView(line).sliced(equals + 1));
    entry.nameEnd = name.data() - line.constData() + name.size();
    return entry;
}

bool sameName(QStringView a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An INI file as read: its lines and what a rewrite must keep.
struct Document {
    QList<Line> lines;
    TextEncoding encoding = TextEncoding::Windows1252;
    bool bom = false;
    QString lineEnd = QStringLiteral("\r\n"); ///< the file's own, for the lines a write adds
};

Document decode(const QByteArray &bytes)
{
    Document doc;
    doc.encoding = files::DetectEncoding(bytes);
    QString text;
    if (doc.encoding == TextEncoding::Utf8) {
        doc.bom = bytes.startsWith(kBom);
        text = QString::fromUtf8(doc.bom ? QByteArrayView(bytes).sliced(kBom.size())
                                         : QByteArrayView(bytes));
    } else {
        text = files::FromWindows1252(bytes);
    }
    bool endSeen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        const qsizetype endSize =
            c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')
                ? 2
                : 1;
        Line line{text.mid(start, i - start), text.mid(i, endSize)};
        if (!endSeen) {
            doc.lineEnd = line.end;
            endSeen = true;
        }
        doc.lines.append(std::move(line));
        i += endSize - 1;
        start = i + 1;
    }
    if (start < text.size())
        doc.lines.append(Line{text.mid(start), QString()});
    return doc;
}

QByteArray encode(const Document &doc)
{
    QString text;
    for (const Line &line : doc.lines)
        text += line.text + line.end;
    QByteArray bytes = files::EncodeText(text, doc.encoding);
    if (doc.bom)
        bytes.prepend(kBom.data(), kBom.size());
    return bytes;
}

// The file a profile name designates: a bare name lies in the Windows folder; a part written in
// another case than on disk is found as Windows finds it.
QString profilePath(const QString &fileName)
{
    const QString path =
        fileName.contains(QLatin1Char('/')) ? fileName : WindowsFolder() + fileName;
    return files::ResolveNoCase(path);
}

std::optional<QByteArray> readFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The first value of `key` in a section named `section`, quotes and blanks not yet stripped
// from the value's inside.
std::optional<QString> findValue(const Document &doc, const QString &section, const QString &key)
{
    bool inSection = false;
    for (const Line &line : doc.lines) {
        const Entry entry = parse(line.text);
        if (entry.kind == Kind::Section)
            inSection = sameName(entry.name, section);
        else if (entry.kind == Kind::Key && inSection && sameName(entry.name, key))
            return entry.value.toString();
    }
    return std::nullopt;
}

QString stripQuotes(const QString &value)
{
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// Cuts to what a buffer of `bufferSize` characters holds with its final NUL, never between the
// two halves of a surrogate pair.
qint32 copyToBuffer(const QString &value, qint32 bufferSize, QString &out)
{
    if (bufferSize <= 0) {
        out.clear();
        return 0;
    }
    out = runtime::LeftChars(value, bufferSize - 1);
    return static_cast<qint32>(out.size());
}

qint32 readString(const QString &section, const QString &key, const QString &defaultValue,
                  QString &out, qint32 bufferSize, const QString &path)
{
    std::optional<QString> value;
    if (const auto bytes = readFile(path))
        value = findValue(decode(*bytes), section, key);
    if (value)
        return copyToBuffer(stripQuotes(*value), bufferSize, out);
    QStringView fallback = defaultValue;
    while (!fallback.isEmpty() && fallback.back() == QLatin1Char(' '))
        fallback.chop(1);
    return copyToBuffer(fallback.toString(), bufferSize, out);
}

// Applies one write to the lines. Returns false when the lines stay as they were.
bool applyWrite(Document &doc, const QString &section, const std::optional<QString> &key,
                const std::optional<QString> &value)
{
    bool changed = false;
    bool inSection = false;
    bool inFirst = false; // within the first section of that name, where a new key goes
    qsizetype firstHeader = -1;
    qsizetype lastContent = -1; // the last line of that section that is not blank
    for (qsizetype i = 0; i < doc.lines.size();) {
        const Entry entry = parse(doc.lines[i].text);
        const bool remove = [&] {
            if (entry.kind == Kind::Section) {
                inSection = sameName(entry.name, section);
                inFirst = inSection && firstHeader < 0;
                if (inFirst)
                    firstHeader = lastContent = i;
                return inSection && !key;
            }
            if (!inSection)
                return false;
            if (!key)
                return true; // a line of a section being deleted
            return !value && entry.kind == Kind::Key && sameName(entry.name, *key);
        }();
        if (remove) {
            doc.lines.removeAt(i);
            changed = true;
            continue;
        }
        if (inSection && key && value && entry.kind == Kind::Key && sameName(entry.name, *key)) {
            if (entry.value == *value)
                return false; // already so: the file is left alone
            // The key keeps its spelling; the line becomes key=value as Windows writes it.
            Line &line = doc.lines[i];
            line.text = line.text.left(entry.nameEnd) + QLatin1Char('=') + *value;
            return true;
        }
        if (inFirst && !trimmed(doc.lines[i].text).isEmpty())
            lastContent = i;
        ++i;
    }
    if (!key || !value)
        return changed;

    const auto closeLine = [&doc](qsizetype index) {
        if (index >= 0 && doc.lines[index].end.isEmpty())
            doc.lines[index].end = doc.lineEnd;
    };
    const Line keyLine{*key + QLatin1Char('=') + *value, doc.lineEnd};
    if (firstHeader >= 0) {
        closeLine(lastContent);
        doc.lines.insert(lastContent + 1, keyLine);
    } else {
        closeLine(doc.lines.size() - 1);
        doc.lines.append(Line{QLatin1Char('[') + section + QLatin1Char(']'), doc.lineEnd});
        doc.lines.append(keyLine);
    }
    return true;
}

} // namespace

qint32 GetPrivateProfileString(const QString &section, const QString &key,
                               const QString &defaultValue, QString &out, qint32 bufferSize,
                               const QString &fileName)
{
    const QMutexLocker lock(&profileMutex());
    return readString(section, key, defaultValue, out, bufferSize, profilePath(fileName));
}

qint32 GetPrivateProfileInt(const QString &section, const QString &key, qint32 defaultValue,
                            const QString &fileName)
{
    QString text;
    if (GetPrivateProfileString(section, key, QString(), text, 30, fileName) == 0)
        return defaultValue;
    QStringView digits = trimmed(text);
    bool negative = false;
    if (!digits.isEmpty() &&
        (digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.sliced(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits.front() == QLatin1Char('0') &&
        (digits[1] == QLatin1Char('x') || digits[1] == QLatin1Char('X'))) {
        base = 16;
        digits = digits.sliced(2);
    }
    quint32 result = 0; // wraps as the platform's unsigned result does
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0 || digit >= base)
            break;
        result = result * quint32(base) + quint32(digit);
    }
    return static_cast<qint32>(negative ? 0u - result : result);
}

bool WritePrivateProfileString(const QString &section, const std::optional<QString> &key,
                               const std::optional<QString> &value, const QString &fileName)
{
    const QMutexLocker lock(&profileMutex());
    const QString path = profilePath(fileName);
    const QFileInfo info(path);
    if (!info.dir().exists())
        return refused(files::err::PathNotFound);
    if (info.isDir())
        return refused(files::err::PathFileAccess);

    Document doc;
    if (info.exists()) {
        const auto bytes = readFile(path);
        if (!bytes)
            return refused(files::err::PermissionDenied);
        doc = decode(*bytes);
    } else if (!key || !value) {
        return true; // nothing to delete, and no file is created for it
    }
    if (!applyWrite(doc, section, key, value))
        return true;
    try {
        files::WriteWholeFile(path, encode(doc));
    } catch (const runtime::Error &e) {
        return refused(e.number());
    }
    return true;
}

int LastWriteError()
{
    return lastWriteError;
}

qint32 GetProfileString(const QString &section, const QString &key, const QString &defaultValue,
                        QString &out, qint32 bufferSize)
{
    return GetPrivateProfileString(section, key, defaultValue, out, bufferSize,
                                   WindowsFolder() + QStringLiteral("WIN.INI"));
}

bool WriteProfileString(const QString &section, const std::optional<QString> &key,
                        const std::optional<QString> &value)
{
    QDir().mkpath(WindowsFolder());
    return WritePrivateProfileString(section, key, value,
                                     WindowsFolder() + QStringLiteral("WIN.INI"));
}

void SetWindowsFolder(const QString &folder)
{
    const QMutexLocker lock(&folderMutex());
    configuredWindowsFolder() = files::WithSlash(folder);
}

QString WindowsFolder()
{
    {
        const QMutexLocker lock(&folderMutex());
        if (!configuredWindowsFolder().isEmpty())
            return configuredWindowsFolder();
    }
    const QString fromEnvironment = qEnvironmentVariable("MIGREL_WINDOWS_DIR");
    if (!fromEnvironment.isEmpty())
        return files::WithSlash(fromEnvironment);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return files::WithSlash(config) + QStringLiteral("migrel/windows/");
}

} // namespace ini
