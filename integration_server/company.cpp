#include "integration_server/company.h"

#include "integration_server/configuration.h"

namespace integration_server
{

bool CodeSocieteValide(const QString &code)
{
    if (code.isEmpty() || code.size() > 8)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool lettre = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        const bool chiffre = u >= u'0' && u <= u'9';
        if (!lettre && !chiffre && u != u'-' && u != u'_')
            return false;
    }
    return true;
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

} // namespace integration_server
