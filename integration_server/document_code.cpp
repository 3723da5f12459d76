#include "integration_server/document_code.h"

#include "integration_server/database_access.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

namespace integration_server
{

using runtime::Variant;

namespace
{

const QString CleDernierCode = QStringLiteral("Dernier code");

bool chiffre(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// The decimal digits plus one, however many there are ("" gives "1").
QString plusUn(const QString &chiffres)
{
    QString resultat = chiffres;
    for (qsizetype i = resultat.size() - 1; i >= 0; --i) {
        if (resultat[i] != QLatin1Char('9')) {
            resultat[i] = QChar(resultat[i].unicode() + 1);
            return resultat;
        }
        resultat[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + resultat;
}

/// The code with the number at its end plus one, its prefix and leading zeros kept; one leading
/// zero makes room for a new digit ("0099" gives "0100"). None when the code does not end with
/// a digit.
std::optional<QString> codeSuivant(const QString &code)
{
    if (code.isEmpty() || !chiffre(code.back()))
        return std::nullopt;
    qsizetype debutChiffres = code.size();
    while (debutChiffres > 0 && chiffre(code[debutChiffres - 1]))
        --debutChiffres;
    qsizetype debutNombre = debutChiffres;
    while (debutNombre < code.size() && code[debutNombre] == QLatin1Char('0'))
        ++debutNombre;
    QString zeros = code.mid(debutChiffres, debutNombre - debutChiffres);
    const QString nombre = code.mid(debutNombre);
    const QString nouveau = plusUn(nombre);
    if (nouveau.size() > nombre.size() && !zeros.isEmpty())
        zeros.chop(1);
    return code.left(debutChiffres) + zeros + nouveau;
}

} // namespace

Variant NouveauCodeDocument(EtatServeur &etat, const Societe &societe, dao::Recordset &table,
                            const QString &champ, qint16 longueurMax,
                            const std::optional<Variant> &codeDepart)
{
    try {
        // A clone, so that the caller's current record stays where it is.
        std::unique_ptr<dao::Recordset> clone = table.Clone();
        const QString index = table.Index();
        if (!index.isEmpty())
            clone->SetIndex(index);
        const bool cleTexte = clone->Fields(champ).Type() == dao::dbText;
        if (clone->RecordCount() == 0) {
            if (cleTexte)
                return QString(qMax(0, longueurMax - 1), QLatin1Char('0')) + QLatin1Char('1');
            return Variant(qint32(1));
        }

        // Only a key of one field tells by a seek whether a code is taken.
        bool cleSimple = false;
        if (!index.isEmpty() && societe.BaseSociete)
            cleSimple = societe.BaseSociete->TableDefs()(clone->Name())
                            .Indexes()(index)
                            .FieldNames()
                            .size() == 1;
        const auto existe = [&](const Variant &code) {
            return ChercheServeur(etat, clone.get(), QStringLiteral("="), {code});
        };
        const auto dernierCode = [&] {
            clone->MoveLast();
            dao::DBEngine().Idle(dao::dbFreeLocks);
            return clone->Fields(champ).Value();
        };
        const auto tropLong = [&](const QString &code) { return code.size() > longueurMax; };

        Variant depart;
        if (codeDepart) {
            depart = *codeDepart;
        } else {
            const QString section = clone->Name();
            const QString dernier = LitIniSociete(societe, section, CleDernierCode).trimmed();
            if (dernier.isEmpty())
                EcritIniSociete(societe, section, CleDernierCode, QString(QLatin1String("")));
            else
                depart = dernier;
        }
        if (depart.isEmpty() || (depart.isString() && depart.asString().isEmpty()))
            depart = dernierCode();

        if (!cleTexte) {
            for (int tour = 0; tour < 2; ++tour) {
                const Variant suivant(runtime::CLng(depart) + 1);
                if (!tropLong(runtime::CStr(suivant)) && !(cleSimple && existe(suivant)))
                    return suivant;
                if (cleSimple && !existe(depart) && !tropLong(runtime::CStr(depart)))
                    return depart;
                depart = dernierCode();
            }
            return QString();
        }

        QString code = runtime::CStr(depart);
        if (cleSimple && !tropLong(code) && !existe(code))
            return code;
        for (int tour = 0; tour < 2; ++tour) {
            if (tour == 1)
                code = runtime::CStr(dernierCode());
            const std::optional<QString> candidat = codeSuivant(code);
            if (candidat && !tropLong(*candidat) && !(cleSimple && existe(*candidat)))
                return *candidat;
        }
        // No free code fits: the caller reports it rather than meet a duplicate key.
        return QString();
    } catch (const runtime::Error &) {
        return QString();
    }
}

} // namespace integration_server
