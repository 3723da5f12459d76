#include "integration_server/financial_link.h"

#include "framework/dao_routines.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

namespace integration_server
{

using runtime::Variant;

namespace
{

const QString kErrDF = QStringLiteral("(Err_DF)");

/// The server shows nothing: a seek that fails only answers false.
const framework::SeekPolicy &QuietSeek()
{
    static const framework::SeekPolicy policy{[] {}, [](const QString &) {}, {}};
    return policy;
}

std::unique_ptr<dao::Recordset> OuvreDefinitionFinanciere(dao::Database *base)
{
    if (!base)
        runtime::Raise(runtime::err::ObjectNotSet);
    auto rs = framework::OuvreTable(*base, {Variant(QStringLiteral("DefSteFinancier"))});
    rs->SetLockEdits(false);
    return rs;
}

/// The `Lien` of the first row; an empty table gives false.
bool LitLien(dao::Recordset &rs)
{
    if (rs.EOF() && rs.BOF())
        return false;
    return runtime::CBool(framework::ValeurChamp(rs, Variant(QStringLiteral("Lien"))));
}

/// Sets the payment object's `Exception` back to "" when it goes, whatever the way out.
class ExceptionReset
{
public:
    explicit ExceptionReset(AutomationObject *objet) : objet_(objet) {}
    ~ExceptionReset()
    {
        if (!objet_)
            return;
        try {
            objet_->Let(QStringLiteral("Exception"), Variant(QString()));
        } catch (const runtime::Error &) {
            // The call that failed first is the one reported.
        }
    }
    ExceptionReset(const ExceptionReset &) = delete;
    ExceptionReset &operator=(const ExceptionReset &) = delete;

private:
    AutomationObject *objet_;
};

} // namespace

QString TypeFinancierDocEtendu(const QString &typeDoc)
{
    for (const char *t : {"FC", "AC", "FF", "AF"})
        if (typeDoc == QLatin1String(t))
            return QStringLiteral("F");
    return {};
}

LienFinancierModule::LienFinancierModule(std::shared_ptr<AutomationClasses> classes)
    : classes_(std::move(classes))
{
}

void LienFinancierModule::LienFinancierSociete()
{
    auto rs = OuvreDefinitionFinanciere(Societe.BaseSociete);
    PrefixeFinancier = QStringLiteral("ORVLFINE");
    LienFinancier = LitLien(*rs);
    if (LienFinancier) {
        ConnecteModuleFinancier();
        OuvreDossierFinancier(
            runtime::CStr(framework::ValeurChamp(*rs, Variant(QStringLiteral("Dossier")))));
    } else {
        LibereModuleFinancier();
    }
}

QString LienFinancierModule::OuvreLienFinancier()
{
    try {
        auto rs = OuvreDefinitionFinanciere(Societe.BaseSociete);
        PrefixeFinancier = QStringLiteral("ORVLFINE");
        if (rs->EOF() && rs->BOF())
            return QStringLiteral("Société non définie") + kErrDF;
        LienFinancier = LitLien(*rs);
        if (!LienFinancier) {
            LibereModuleFinancier();
            return {};
        }
        QString texte = ConnecteModuleFinancier();
        if (!texte.isEmpty())
            return texte + kErrDF;
        texte = OuvreDossierFinancier(
            runtime::CStr(framework::ValeurChamp(*rs, Variant(QStringLiteral("Dossier")))));
        if (!texte.isEmpty())
            return texte + kErrDF;
        return {};
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        return e.description() + kErrDF;
    }
}

QString LienFinancierModule::ConnecteModuleFinancier()
{
    if (!LienFinancier)
        return {};
    if (!ModuleFinancier && classes_) {
        try {
            ModuleFinancier =
                classes_->CreateObject(PrefixeFinancier + QStringLiteral(".ClsProjet"));
        } catch (const runtime::Error &) {
            ModuleFinancier.reset();
        }
    }
    if (!ModuleFinancier)
        return QStringLiteral("Le module financier n'a pas été trouvé.");
    return {};
}

QString LienFinancierModule::OuvreDossierFinancier(const QString &dossier)
{
    if (!ModuleFinancier)
        return {};
    AutomationObject &m = *ModuleFinancier;
    m.Let(QStringLiteral("AppClient"), Variant(Societe.NomApplication));
    m.Let(QStringLiteral("AppClirorEreert"), Variant(Societe.RepSociete));
    m.Let(QStringLiteral("Utilisateur"), Variant(QString()));
    m.Let(QStringLiteral("UtilisateurMachine"),
          Variant(QStringLiteral("_") + Societe.CodePoste.trimmed()));
    m.Let(QStringLiteral("MotdePasse"), Variant(QString()));
    m.Let(QStringLiteral("MultiDevise"), Variant(false));
    if (!runtime::CBool(m.Call(QStringLiteral("DossierOuvre"), {Variant(dossier), Variant(false)})))
        return runtime::CStr(m.Get(QStringLiteral("MesErreur")));
    return {};
}

void LienFinancierModule::LibereModuleFinancier()
{
    ModuleFinancier.reset();
}

bool LienFinancierModule::FinancierConnecte()
{
    return LienFinancier && ModuleFinancier &&
           !runtime::CStr(ModuleFinancier->Get(QStringLiteral("Dossier"))).isEmpty();
}

bool LienFinancierModule::SupprimeEcheancesFinancier(AutomationObject *objet,
                                                     const QString &provenance,
                                                     const QString &idEcheance,
                                                     const QString &tiers)
{
    if (!objet)
        return true;
    if (!ModuleFinancier)
        runtime::Raise(runtime::err::ObjectNotSet);
    // AppProv, idProvFic, IDTiers, IdEch, FlagVerif
    return runtime::CBool(ModuleFinancier->Call(
        QStringLiteral("EcheancesSuppr"), {Variant(Societe.NomApplication), Variant(provenance),
                                           Variant(tiers), Variant(idEcheance), Variant(true)}));
}

bool LienFinancierModule::LitEcheancesFinancier(AutomationObject *objet, const QString &provenance,
                                                const QString &idEcheance,
                                                const ConditionEcheance &condition,
                                                const QString &tiers, Echeancier &echeances,
                                                qint16 &nombre, runtime::Currency total)
{
    if (!objet)
        return true;
    nombre = 0;
    runtime::Currency somme;
    Variant numero(qint32(0));
    // AppProv, idProvFic, IDTiers, IdEch, idnumero
    const auto arguments = [&] {
        return std::vector<Variant>{Variant(Societe.NomApplication), Variant(provenance),
                                    Variant(tiers), Variant(idEcheance), numero};
    };
    bool lu = runtime::CBool(objet->Call(QStringLiteral("LitFirst"), arguments()));
    while (lu) {
        ++nombre;
        if (echeances.size() <= size_t(nombre))
            echeances.resize(size_t(nombre) + 1);
        LigneEcheance &ligne = echeances[size_t(nombre)];
        const runtime::Currency montant = runtime::CCur(objet->Get(QStringLiteral("vMtDev")));
        ligne.DateEcheance = runtime::CDate(objet->Get(QStringLiteral("vDateE")));
        ligne.PourcentageEcheance =
            total.scaled == 0 ? 0.0 : montant.toDouble() / total.toDouble() * 100.0;
        ligne.MontantEcheance = montant;
        ligne.ModeDeReglement = runtime::CStr(objet->Get(QStringLiteral("vModeP")));
        ligne.EcheanceManuelle = false;
        ligne.FlRG = runtime::CBool(objet->Get(QStringLiteral("vflRG")));
        ligne.Condition = condition;
        somme.scaled += montant.scaled;
        numero = objet->Get(QStringLiteral("VNumero"));
        lu = runtime::CBool(objet->Call(QStringLiteral("LitSuivante"), arguments()));
    }
    return somme == total;
}

bool LienFinancierModule::EcritEcheanceFinancier(AutomationObject *objet, const QString &provenance,
                                                 const QString &idEcheance, runtime::Date date,
                                                 const QString &typeTiers, const QString &code,
                                                 const LigneEcheance &ligne, qint16 numLigne,
                                                 const QString &libelle, const QString &codeDevise,
                                                 dao::Recordset *rsTiers)
{
    if (!objet)
        return false;
    if (typeTiers.isEmpty() || provenance.isEmpty())
        return true;
    if (!runtime::CBool(
            objet->Call(QStringLiteral("Lit"),
                        {Variant(Societe.NomApplication), Variant(provenance), Variant(typeTiers),
                         Variant(idEcheance), Variant(numLigne), Variant(qint16(0))})))
        return false;
    CoordonneesBancaires fiche;
    LitCoordonneesBancaires(rsTiers, typeTiers, code, fiche, false);
    objet->Let(QStringLiteral("vDateE"), Variant(ligne.DateEcheance));
    objet->Let(QStringLiteral("vLibelle"), Variant(libelle));
    objet->Let(QStringLiteral("vModeP"), Variant(ligne.ModeDeReglement));
    objet->Let(QStringLiteral("vMtDev"), Variant(ligne.MontantEcheance));
    objet->Let(QStringLiteral("vCodeDev"), Variant(codeDevise));
    objet->Let(QStringLiteral("vCompte"), Variant(fiche.Compte));
    objet->Let(QStringLiteral("vCode"), Variant(code));
    objet->Let(QStringLiteral("vDateP"), Variant(date));
    objet->Let(QStringLiteral("vProvApp"), Variant(QStringLiteral("E")));
    objet->Let(QStringLiteral("vNumGest"), Variant(idEcheance));
    objet->Let(QStringLiteral("vRefDoc"), Variant(idEcheance));
    objet->Let(QStringLiteral("VTypeTiers"), Variant(typeTiers));
    return runtime::CBool(objet->Call(QStringLiteral("Ecrit")));
}

bool LienFinancierModule::EcritReglementFinancier(
    AutomationObject *objet, bool avoir, bool acompte, const QString &typeTiers,
    const QString &code, const QString &provenance, const QString &idEcheance,
    const QString &codeDevise, runtime::Date dateReglement, runtime::Date dateEcheance,
    runtime::Currency montant, const QString &libelle, const QString &journal,
    dao::Recordset *rsTiers, const QString &modeReglement)
{
    if (!objet)
        return true;
    std::optional<ExceptionReset> reset;
    if (acompte) {
        objet->Let(QStringLiteral("Exception"), Variant(QStringLiteral("*")));
        reset.emplace(objet);
    }
    if (!runtime::CBool(objet->Call(QStringLiteral("Lit"),
                                    {Variant(Societe.NomApplication), Variant(provenance),
                                     Variant(typeTiers), Variant(idEcheance)})))
        return false;
    objet->Let(QStringLiteral("vCode"), Variant(code));
    objet->Let(QStringLiteral("vCodeDev"), Variant(codeDevise));
    objet->Let(QStringLiteral("vDateR"), Variant(dateReglement));
    objet->Let(QStringLiteral("vDateE"), Variant(dateEcheance));
    objet->Let(QStringLiteral("vFlAvoir"), Variant(avoir));
    objet->Let(QStringLiteral("vFlAcompte"), Variant(acompte));
    if (!journal.isEmpty())
        objet->Let(QStringLiteral("vJournal"), Variant(journal));
    objet->Let(QStringLiteral("vLibelle"),
               Variant(libelle + QStringLiteral(" du ") + runtime::CStr(Variant(dateReglement))));
    if (!modeReglement.isEmpty())
        objet->Let(QStringLiteral("vModeP"), Variant(modeReglement));
    objet->Let(QStringLiteral("vMtDev"), Variant(montant));
    objet->Let(QStringLiteral("vRefDoc"), Variant(idEcheance));
    objet->Let(QStringLiteral("VTypeTiers"), Variant(typeTiers));
    objet->Let(QStringLiteral("vNumGest"), Variant(idEcheance));
    CoordonneesBancaires fiche;
    LitCoordonneesBancaires(rsTiers, typeTiers, code, fiche, true);
    objet->Let(QStringLiteral("vRib"), Variant(qint16(1)), Variant(fiche.CodeBanque));
    objet->Let(QStringLiteral("vRib"), Variant(qint16(2)), Variant(fiche.Guichet));
    objet->Let(QStringLiteral("vRib"), Variant(qint16(3)), Variant(fiche.CompteBanque));
    objet->Let(QStringLiteral("vRib"), Variant(qint16(4)), Variant(fiche.CleRib));
    objet->Let(QStringLiteral("vCompte"), Variant(fiche.Compte));
    objet->Let(QStringLiteral("VDomi"), Variant(fiche.Domiciliation));
    return runtime::CBool(objet->Call(QStringLiteral("Ecrit")));
}

void LienFinancierModule::LitCoordonneesBancaires(dao::Recordset *rsTiers, const QString &,
                                                  const QString &code, CoordonneesBancaires &fiche,
                                                  bool avecBanque)
{
    // Every counterparty type is read from the customers, as the module's callers expect.
    std::unique_ptr<dao::Recordset> propre;
    dao::Recordset *rs = rsTiers;
    if (!rs) {
        if (!Societe.BaseSociete)
            runtime::Raise(runtime::err::ObjectNotSet);
        propre =
            framework::OuvreTable(*Societe.BaseSociete, {Variant(QStringLiteral("ClientDef"))});
        rs = propre.get();
    }
    rs->SetIndex(QStringLiteral("Code"));
    if (!framework::Cherche(rs, QStringLiteral("="), {Variant(code)}, QuietSeek()))
        return;
    const auto champ = [&](const char *nom) {
        return runtime::CStr(framework::ValeurChamp(*rs, Variant(QString::fromLatin1(nom))));
    };
    fiche.Compte = champ("Compte");
    if (avecBanque) {
        fiche.CodeBanque = champ("CodeBanque");
        fiche.Guichet = champ("Guichet");
        fiche.CompteBanque = champ("CompteBanque");
        fiche.CleRib = champ("CleRib");
        fiche.Domiciliation = champ("Domiciliation");
    }
}

} // namespace integration_server
