#include "framework/run_state.h"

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

} // namespace framework
