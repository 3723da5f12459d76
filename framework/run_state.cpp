#include "framework/run_state.h"

#include "platform/runtime/errors.h"

namespace framework {

void RunState::SetProgramFolder(const QString &folder)
{
    RepAppli = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    RepBaseFortem = RepAppli + QStringLiteral("BaseFortem/");
    RepBaseQor = RepAppli + QStringLiteral("BaseQOR/");
    RepBaseSol = RepAppli + QStringLiteral("BaseSol/");
    RepTravailQor = RepAppli + QStringLiteral("Qor/");
    RepTravailFortem = RepAppli + QStringLiteral("Fortem/");
    RepTravailEdxWin = RepAppli + QStringLiteral("EdxWin/");
}

void CollectionCles::Add(qint16 valeur, const QString &cle)
{
    const QString k = cle.toCaseFolded();
    if (items_.contains(k))
        runtime::Raise(runtime::err::KeyAlreadyInCollection);
    items_.insert(k, valeur);
}

qint16 CollectionCles::Item(const QString &cle) const
{
    const auto it = items_.constFind(cle.toCaseFolded());
    if (it == items_.constEnd())
        runtime::Raise(runtime::err::InvalidProcedureCall);
    return *it;
}

} // namespace framework
