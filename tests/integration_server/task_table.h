#pragma once

// The task table of TacheRes.Dat as the tests read it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace testing_support
{

/// An entry as the stations write it, with an 8-character company code.
inline QByteArray EntreeTache(const char *company, const char *task, char letter)
{
    return QByteArray(company).leftJustified(8, ' ', true) +
           QByteArray(task).leftJustified(21, ' ', true) + QByteArray(1, letter);
}

/// The entries in use of the task table in the file `path`, in table order.
inline QList<QByteArray> EntreesUtilisees(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<QByteArray> used;
    for (qsizetype at = 511; at + 30 <= bytes.size(); at += 30) {
        const QByteArray e = bytes.mid(at, 30);
        if (e.trimmed().isEmpty() || e.count('\0') == 30)
            continue;
        used.append(e);
    }
    return used;
}

} // namespace testing_support
