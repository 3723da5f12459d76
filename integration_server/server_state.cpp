#include "integration_server/server_state.h"

#include "platform/files/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <thread>

namespace integration_server
{

namespace
{

class Systeme final : public Horloge
{
public:
    double Secondes() override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void Dort(double secondes) override
    {
        if (secondes > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(secondes));
    }
};

QString dossierEnvironnement(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString() : files::WithSlash(QDir::cleanPath(value));
}

} // namespace

Horloge &HorlogeSysteme()
{
    static Systeme horloge;
    return horloge;
}

void EtatServeur::InitialiseDossiers()
{
    RepProgramme = dossierEnvironnement("KBRFORT_HOME");
    if (RepProgramme.isEmpty())
        RepProgramme =
            files::WithSlash(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                          : QDir::currentPath());
    RepSysteme = dossierEnvironnement("KBRFORT_SYSTEM_DIR");
    if (RepSysteme.isEmpty())
        RepSysteme = files::WithSlash(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/kbrfort/system"));
    ProgrammeServeurClasses = qEnvironmentVariable("KBRFORT_CLASS_SERVER");
    RepDonnees = RepProgramme;
}

EtatServeur &Serveur()
{
    static EtatServeur etat;
    return etat;
}

QString TitreApplication()
{
    return QStringLiteral("Kbrfort");
}

} // namespace integration_server
