#include "integration_server/company.h"

#include "framework/utilities.h"
#include "integration_server/configuration.h"
#include "integration_server/database_access.h"
#include "platform/runtime/errors.h"

namespace integration_server
{

bool CodeSocieteValide(const QString &code)
{
    return framework::CodeDossierValide(code);
}

QString FormatDecimales(int decimales)
{
    if (decimales <= 0)
        return QStringLiteral("#,0;;#");
    return QStringLiteral("#,0.") + QString(decimales, QLatin1Char('0')) + QStringLiteral(";;#");
}

QString LitIniSociete(const Societe &societe, const QString &section, const QString &key)
{
    return LitIniSociete(societe.FichierIniSociete, section, key);
}

void EcritIniSociete(const Societe &societe, const QString &section, const QString &key,
                     const runtime::Variant &value)
{
    EcritIniSociete(societe.FichierIniSociete, section, key, value);
}

std::unique_ptr<dao::Recordset> OuvreTableDocument(EtatServeur &etat, const Societe &societe,
                                                   const QString &table, const QString &index)
{
    if (!societe.BaseSociete)
        runtime::Raise(runtime::err::ObjectNotSet);
    auto rs = OuvreTableSociete(etat, *societe.BaseSociete, {runtime::Variant(table)});
    if (!rs)
        runtime::Raise(runtime::err::ObjectNotSet);
    rs->SetLockEdits(false);
    if (!index.isEmpty())
        rs->SetIndex(index);
    return rs;
}

} // namespace integration_server
