#include "conversions/fortem_qor/works.h"

#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// A line belongs to the work while its key is the work's code, compared as the index compares
/// it (without regard to case), so that every line the seek reached is carried.
bool memeOuvrage(const Variant &codeOuv, const Variant &code)
{
    if (codeOuv.isNull() || code.isNull())
        return false;
    return runtime::CStr(codeOuv).compare(runtime::CStr(code), Qt::CaseInsensitive) == 0;
}

} // namespace

bool CopieOuvrages(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                   framework::RunState &state)
{
    // The works' fields join the articles' in ElementDef; the new count is not needed after.
    qint16 nbChamps = state.NbSuppElementDef;
    return ConvertitOuvrages(TitreOuvrages, &nbChamps, NumEtape, DbSrc, DbDst, state);
}

bool ConvertitOuvrages(const QString &titre, qint16 *nbChampsSupplementaires, qint16 NumEtape,
                       dao::Database &DbSrc, dao::Database &DbDst, framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> lignesSource;
    std::unique_ptr<dao::Recordset> lignesCible;

    ConversionTable conversion;
    conversion.Titre = titre;
    conversion.TableSource = QStringLiteral("ElementOuv");
    conversion.TableDestination = QStringLiteral("ElementDef");
    conversion.NbChampsSupplementaires = nbChampsSupplementaires;
    conversion.Ouvre = [&](dao::Database &src, dao::Database &dst) {
        lignesSource = framework::OuvreTable(src, {Variant(QStringLiteral("ElementCompo"))});
        lignesSource->SetIndex(QStringLiteral("OuvLig"));
        lignesCible = framework::OuvreTable(dst, {Variant(QStringLiteral("ElementCompo"))});
        // Vantor recalculates the works it lists here; the converted works are already priced.
        dst.Execute(QStringLiteral("DELETE * FROM OuvrageRecalcul"));
    };
    conversion.Regles = [](dao::Recordset &ouvrage, dao::Recordset &element) {
        element.Fields("Type").SetValue(QStringLiteral("O"));
        for (const char *unite : {"UnitAchat", "UnitStock", "UnitVente"})
            toolkit::CopieChamp(ouvrage, QStringLiteral("Unite"), element,
                                QString::fromUtf8(unite));
        for (const char *benefice : {"BenF", "BenMo", "BenMat", "BenDiv"})
            toolkit::CopieChamp(ouvrage, QStringLiteral("Ben"), element,
                                QString::fromUtf8(benefice));
    };
    conversion.ApresEnregistrement = [&](dao::Recordset &ouvrage, dao::Recordset &) {
        const Variant code = ouvrage.Fields("Code").Value();
        if (!framework::Cherche(lignesSource.get(), QStringLiteral(">="), {code}))
            return;
        dao::Recordset &ligne = *lignesSource;
        try {
            while (!state.ConversionInterrompue && !ligne.EOF() &&
                   memeOuvrage(ligne.Fields("CodeOuv").Value(), code)) {
                lignesCible->AddNew();
                // A line whose copy fails still goes in with what it got.
                toolkit::CopieEnreg(ligne, *lignesCible);
                toolkit::CopieChamp(ligne, QStringLiteral("CodeOuv"), *lignesCible,
                                    QStringLiteral("CodeElem"));
                lignesCible->Fields("FlagAffich").SetValue(Variant(true));
                framework::MiseAJour(*lignesCible);
                ligne.MoveNext();
            }
        } catch (const runtime::Error &) {
            // The refused line is not left pending; the error goes on to the work's handler.
            AbandonneSaisie({lignesCible.get()});
            throw;
        }
    };

    const bool resultat = ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
    framework::FermeTable(lignesCible);
    framework::FermeTable(lignesSource);
    return resultat;
}

} // namespace fortem_qor
