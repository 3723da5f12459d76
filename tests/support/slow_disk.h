#pragma once

// What the tests that run stations on one company file share: the slow disk preloaded into a
// program they start (see slow_disk.cpp), and SQLite's own check of the file the stations leave
// (integrity_check.h).

#include "support/integrity_check.h"

#include <QProcessEnvironment>
#include <QString>

namespace testing_support
{

/// Makes the syncs of every "Fortem.mdb" slow in a program started with `env`: `syncMs` each,
/// while the file `when` exists (always when empty); each sync made while holding the others'
/// writes is noted in `report` when given.
inline void AddSlowDisk(QProcessEnvironment &env, int syncMs, const QString &when = QString(),
                        const QString &report = QString())
{
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SLOW_DISK_LIBRARY));
    // Preloaded before the sanitizers' run time in a program built with them.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":verify_asan_link_order=0"));
    env.insert(QStringLiteral("SLOW_DISK_MATCH"), QStringLiteral("/Fortem.mdb"));
    env.insert(QStringLiteral("SLOW_DISK_SYNC_MS"), QString::number(syncMs));
    if (!when.isEmpty())
        env.insert(QStringLiteral("SLOW_DISK_WHEN"), when);
    if (!report.isEmpty())
        env.insert(QStringLiteral("SLOW_DISK_REPORT"), report);
}

} // namespace testing_support
