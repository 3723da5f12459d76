#include "conversions/fortem_qor/vat_payment_modes.h"

#include "conversions/fortem_qor/company_settings.h"
#include "conversions/fortem_qor/conversion_frame.h"
#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

#include <memory>

namespace fortem_qor
{

namespace
{

using runtime::Variant;

/// Forteman V4 is the first edition whose company INI is named Ste.Ini.txt.
constexpr qint16 CodeFortemanV4 = 8;

std::unique_ptr<dao::Recordset> table(dao::Database &db, const QString &name)
{
    return framework::OuvreTable(db, {Variant(name)});
}

/// A mode's lines, from the first whose key is at or after the mode's code. A line that the
/// record copy cannot write ends the lines; the engine's errors reach the caller, the pending
/// line dropped.
void copieLignes(const QString &code, dao::Recordset &lignesSrc, dao::Recordset &lignesDst)
{
    if (!framework::Cherche(&lignesSrc, QStringLiteral(">="), {Variant(code)}))
        return;
    // Keys match without regard to case, as the engine's index compares them.
    const auto duMode = [&] {
        return runtime::CStr(lignesSrc.Fields("Code").Value()).compare(code, Qt::CaseInsensitive) ==
               0;
    };
    try {
        while (!lignesSrc.EOF() && duMode()) {
            lignesDst.AddNew();
            if (!toolkit::CopieEnreg(lignesSrc, lignesDst)) {
                AbandonneSaisie({&lignesDst});
                return;
            }
            framework::MiseAJour(lignesDst);
            lignesSrc.MoveNext();
        }
    } catch (const runtime::Error &) {
        AbandonneSaisie({&lignesDst});
        throw;
    }
}

} // namespace

void CopieCodeTVAParDefaut(const QString &iniSource, const framework::RunState &state)
{
    const QString section = QStringLiteral("TVA");
    const QString cle = QStringLiteral("Code par défaut");
    QString code;
    ini::GetPrivateProfileString(section, cle, QStringLiteral("0"), code, 50, iniSource);
    const QString cible = state.RepTravailQor + NomSteIni;
    // Documents created in the new company file take this code; losing it is a failure.
    if (!ini::WritePrivateProfileString(section, cle, code, cible))
        runtime::Raise(ini::LastWriteError(), cible);
}

bool CopieTauxTVA(dao::Recordset &src, dao::Recordset &dst, const QString &depuis,
                  const std::function<void(dao::Recordset &src, dao::Recordset &dst)> &regle,
                  qint16 NumEtape, framework::RunState &state)
{
    Progression progression(state, NumEtape);
    framework::Progress &menu = *state.FrmMenu;
    // One up: the step has always shown one more than the rates written.
    qint32 n = menu.NbConv(NumEtape) + 1;

    src.SetIndex(QStringLiteral("Code"));
    dst.SetIndex(QStringLiteral("Code"));
    if (!framework::Cherche(&src, depuis, {Variant(qint32(0))}))
        return true;
    while (!src.EOF() && !state.ConversionInterrompue) {
        try {
            if (framework::Cherche(&dst, QStringLiteral("="), {src.Fields("Code").Value()}))
                dst.Edit();
            else
                dst.AddNew();
            if (!toolkit::CopieEnreg(src, dst))
                return false;
            if (regle)
                regle(src, dst);
            framework::MiseAJour(dst);
            ++n;
            menu.NbConvertis(NumEtape, n);
        } catch (const runtime::Error &e) {
            if (e.number() != CleEnDouble)
                throw;
            AbandonneSaisie({&dst});
        }
        progression.Avance();
        src.MoveNext();
    }
    return true;
}

bool CopieTVA(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
              framework::RunState &state)
{
    return SurDeuxTables(TitreTVA, [&](auto &src, auto &dst) {
        src = table(DbSrc, QStringLiteral("TVA"));
        dst = table(DbDst, QStringLiteral("TVA"));
        const auto compteVente = [&state](dao::Recordset &source, dao::Recordset &cible) {
            if (state.VersionOrigine >= VersionCompteVenteTVA)
                cible.Fields("CompteF").SetValue(source.Fields("CompteVenteF").Value());
        };
        // The rates from code 1 on: code 0 is the exempt rate, not carried.
        if (!CopieTauxTVA(*src, *dst, QStringLiteral(">"), compteVente, NumEtape, state))
            return false;
        CopieCodeTVAParDefaut(state.CheminOrigine + (state.CodeOrigine < CodeFortemanV4
                                                         ? QStringLiteral("Ste.Ini")
                                                         : QStringLiteral("Ste.Ini.txt")),
                              state);
        return true;
    });
}

bool CopieModesReglement(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                         framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> lignesSrc;
    std::unique_ptr<dao::Recordset> lignesDst;
    QString code;

    ConversionTable conversion;
    conversion.Titre = TitreModesReglement;
    conversion.TableSource = QStringLiteral("FinancModeReg");
    conversion.Ouvre = [&](dao::Database &src, dao::Database &dst) {
        lignesSrc = table(src, QStringLiteral("FinancModeRegLig"));
        lignesSrc->SetIndex(QStringLiteral("CodeLig"));
        lignesDst = table(dst, QStringLiteral("FinancModeRegLig"));
    };
    conversion.Regles = [&](dao::Recordset &src, dao::Recordset &) {
        code = runtime::CStr(src.Fields("Code").Value());
    };
    // A duplicate line reaches the frame, which abandons the mode uncounted.
    conversion.ApresEnregistrement = [&](dao::Recordset &, dao::Recordset &) {
        copieLignes(code, *lignesSrc, *lignesDst);
    };
    const bool resultat = ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
    framework::FermeTable(lignesDst);
    framework::FermeTable(lignesSrc);
    return resultat;
}

bool CopieAnciensModesReglement(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                                framework::RunState &state)
{
    std::unique_ptr<dao::Recordset> lignesDst;

    ConversionTable conversion;
    conversion.Titre = TitreModesReglement;
    conversion.TableSource = QStringLiteral("ModeReglement");
    conversion.TableDestination = QStringLiteral("FinancModeReg");
    conversion.Ouvre = [&](dao::Database &, dao::Database &dst) {
        lignesDst = table(dst, QStringLiteral("FinancModeRegLig"));
    };
    // The old term (so many days, then the end of that month when FinDeMois) becomes the mode's
    // one line: days added one by one, type "F" moving the date to the end of its month.
    conversion.ApresEnregistrement = [&](dao::Recordset &src, dao::Recordset &) {
        const Variant jours = src.Fields("NbJours").Value();
        const Variant finDeMois = src.Fields("FinDeMois").Value();
        dao::Recordset &ligne = *lignesDst;
        ligne.AddNew();
        try {
            ligne.Fields("Code").SetValue(src.Fields("Code").Value());
            ligne.Fields("NumLig").SetValue(Variant(qint16(1)));
            ligne.Fields("Pour").SetValue(Variant(100.0));
            ligne.Fields("NJ").SetValue(Variant(jours.isNull() ? qint16(0) : runtime::CInt(jours)));
            const bool fin = !finDeMois.isNull() && runtime::CBool(finDeMois);
            ligne.Fields("Typep").SetValue(fin ? QStringLiteral("F") : QStringLiteral("N"));
            ligne.Fields("Jour").SetValue(Variant(qint16(0)));
            ligne.Fields("MoisEntier").SetValue(Variant(false));
            framework::MiseAJour(ligne);
        } catch (const runtime::Error &) {
            AbandonneSaisie({&ligne});
            throw;
        }
    };
    const bool resultat = ConvertitTable(conversion, NumEtape, DbSrc, DbDst, state);
    framework::FermeTable(lignesDst);
    return resultat;
}

} // namespace fortem_qor
