#include "platform/files/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace files
{

QString ToSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString DriveToHome(const QString &path)
{
    const QString slashed = ToSlashes(path);
    const bool drive = slashed.size() >= 2 && slashed.at(0).isLetter() &&
                       slashed.at(0).unicode() < 0x80 && slashed.at(1) == QLatin1Char(':');
    if (!drive)
        return slashed;
    QString rest = slashed.mid(2);
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return WithSlash(QDir::homePath()) + rest;
}

QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("MIGREL_HOME");
    if (!home.isEmpty())
        return WithSlash(home);
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe"))
                         .canonicalFilePath()
                         .section(QLatin1Char('/'), 0, -2));
}

bool IsHidden(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

namespace
{

bool sameChar(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool wildcardMatch(QStringView name, QStringView pattern)
{
    // Iterative match with backtracking to the last "*": linear in practice, no recursion.
    qsizetype n = 0, p = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || sameChar(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesPattern(const QString &name, const QString &pattern)
{
    if (wildcardMatch(name, pattern))
        return true;
    // "name.*" also stands for "name" without extension, as the Windows search has it.
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return wildcardMatch(name, QStringView(pattern).chopped(2));
    return false;
}

namespace
{

// The name of the entry of `folder` ("" for the working folder) that is `name` as the disk
// spells it.
std::optional<QString> findName(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    const QString base = folder.isEmpty() ? QStringLiteral("./") : WithSlash(folder);
    if (QFileInfo::exists(base + name))
        return name;
    const QStringList entries = QDir(base).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> FindFileNoCase(const QString &folder, const QString &name)
{
    const auto found = findName(folder, name);
    if (!found)
        return std::nullopt;
    return WithSlash(folder) + *found;
}

QString ResolveNoCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'));
    QString resolved;
    bool found = true; // nothing lies below a part that matches nothing
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (found && !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString folder = resolved.isEmpty() && absolute ? QStringLiteral("/") : resolved;
            if (const auto entry = findName(folder, part))
                part = *entry;
            else
                found = false;
        }
        resolved = i == 0 ? part : resolved + QLatin1Char('/') + part;
    }
    return resolved;
}

} // namespace files
