#include "workbench/source_reading.h"

#include "platform/files/files.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFileInfo>

namespace workbench
{

QString DossierBasesLues(const framework::RunState &state)
{
    return state.RepAppli + QStringLiteral("Lecture/");
}

QString BaseLue(const framework::RunState &state, const QString &chemin)
{
    if (state.RepAppli.isEmpty())
        return chemin;
    const QString dossier = DossierBasesLues(state);
    const QString copie = dossier + QFileInfo(chemin).fileName();
    if (QFileInfo::exists(copie))
        return copie;
    if (dao::ReadsInPlace(chemin))
        return chemin;
    QDir().mkpath(dossier);
    try {
        dao::CopyForReading(chemin, copie);
    } catch (const runtime::Error &e) {
        // The room that is missing is the program folder's, not the source's.
        if (e.number() == 3026)
            throw runtime::Error(files::err::DiskFull,
                                 runtime::ErrorDescription(files::err::DiskFull) +
                                     QStringLiteral(" : ") + QDir::toNativeSeparators(dossier));
        throw;
    }
    return copie;
}

void OublieBasesLues(const framework::RunState &state)
{
    QDir dossier(DossierBasesLues(state));
    if (!state.RepAppli.isEmpty() && dossier.exists())
        dossier.removeRecursively();
}

std::unique_ptr<dao::Database> OuvreBaseEnLecture(const QString &path)
{
    auto db = dao::DBEngine().Workspaces(0).OpenDatabaseAsItIs(path);
    dao::DBEngine().Idle(dao::dbFreeLocks);
    return db;
}

} // namespace workbench
