#include "workbench/source_tables.h"

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "platform/runtime/errors.h"
#include "toolkit/missing_tables.h"

#include <memory>

namespace workbench
{

namespace
{

using runtime::Variant;

/// Data versions at which the contractor files gained tables.
constexpr qint32 VersionFinancier = 13000; // the financial module's payment tables
constexpr qint32 VersionV4 = 40000;        // standard texts, orders, delivery notes
constexpr qint32 VersionV5 = 50000;        // down payments

enum class Famille { Fortem, Qor, FortemPlenar };

QString siTrouvee(dao::Database &db, const QString &table)
{
    return TableExiste(db, table) ? table : QString();
}

void nommeTablesFortem(framework::RunState &state, dao::Database &src)
{
    auto nom = [&](int step) -> QString & { return state.TabEtapes[size_t(step)].NomTable; };
    const qint32 version = state.VersionOrigine;
    const bool ancien = version < VersionFinancier;
    nom(4) = ancien ? QStringLiteral("ModeReglement") : QStringLiteral("FinancModeReg");
    nom(10) = ancien ? QStringLiteral("Journaux") : siTrouvee(src, QStringLiteral("Journaux"));
    if (version < VersionV4) {
        nom(13).clear();
        nom(19).clear();
        nom(20).clear();
    }
    if (version < VersionV5)
        nom(22).clear();
    nom(24).clear();
    nom(27) = ancien ? QStringLiteral("Echeance") : QStringLiteral("FinancEcheancier");
    nom(28) = ancien ? QStringLiteral("Lien") : siTrouvee(src, QStringLiteral("Lien"));
    nom(29) = ancien ? QStringLiteral("Reglement") : siTrouvee(src, QStringLiteral("Reglement"));
}

void nommeTablesQor(framework::RunState &state, dao::Database &db)
{
    auto nom = [&](int step) -> QString & { return state.TabEtapes[size_t(step)].NomTable; };
    nom(4) = QStringLiteral("FinancModeReg");
    nom(10) = siTrouvee(db, QStringLiteral("Journaux"));
    nom(11) = QStringLiteral("ElementDef");
    nom(12) = QStringLiteral("ElementDef");
    nom(13) = siTrouvee(db, QStringLiteral("ElementTxtStd"));
    nom(14) = QStringLiteral("ClientDef");
    nom(19) = siTrouvee(db, QStringLiteral("Commande"));
    nom(20) = siTrouvee(db, QStringLiteral("BonLivraison"));
    nom(22) = siTrouvee(db, QStringLiteral("Acompte"));
    nom(24) = siTrouvee(db, QStringLiteral("BonReception"));
    nom(27) = QStringLiteral("FinancEcheancier");
    nom(28) = siTrouvee(db, QStringLiteral("Lien"));
    nom(29) = siTrouvee(db, QStringLiteral("Reglement"));
    nom(30) = QStringLiteral("SuiviPrev");
    nom(31) = QStringLiteral("SuiviConso");
}

void nommeTablesFortemPlenar(framework::RunState &state, dao::Database &db)
{
    auto nom = [&](int step) -> QString & { return state.TabEtapes[size_t(step)].NomTable; };
    nom(2) = QStringLiteral("Civilite");
    nom(3) = QStringLiteral("tva");
    nom(4) = QStringLiteral("FinancModeReg");
    nom(5) = QStringLiteral("FamilleArticle");
    nom(6) = QStringLiteral("FamilleOuvrage");
    nom(7) = QStringLiteral("MetreType");
    nom(8) = QStringLiteral("LettreType");
    nom(9) = QStringLiteral("RubriquePaye");
    nom(10) = siTrouvee(db, QStringLiteral("Journaux"));
    nom(11) = QStringLiteral("ElementArt");
    nom(12) = QStringLiteral("ElementOuv");
    nom(13) = siTrouvee(db, QStringLiteral("ElementTxtStd"));
    nom(14) = QStringLiteral("Client");
    nom(15) = QStringLiteral("Fournisseur");
    nom(16) = QStringLiteral("ElementPrixAchat");
    nom(17) = QStringLiteral("Salarie");
    nom(18) = QStringLiteral("Devis");
    nom(19) = siTrouvee(db, QStringLiteral("Commande"));
    nom(20) = siTrouvee(db, QStringLiteral("BLCli"));
    nom(21) = QStringLiteral("Facture");
    nom(22) = siTrouvee(db, QStringLiteral("Acompte"));
    nom(23) = QStringLiteral("CmdFou");
    nom(24).clear();
    nom(25) = QStringLiteral("FactureFour");
    nom(26) = QStringLiteral("ElementMvtStock");
    nom(27) = QStringLiteral("FinancEcheancier");
    nom(28).clear();
    nom(29).clear();
    nom(30).clear();
}

/// One counting pass over the 33 steps.
class Comptage
{
public:
    Comptage(framework::RunState &state, dao::Database &db, dao::Database *dst, Famille famille,
             bool existants, CountingGrid *grille)
        : state_(state), db_(db), dst_(dst), famille_(famille), existants_(existants),
          grille_(grille)
    {
    }

    bool execute()
    {
        bool resultat = false;
        try {
            nomme();
            verrou(true);
            progression(0);
            for (qint16 i = 1; i <= framework::NombreEtapes; ++i) {
                if (state_.ConversionInterrompue)
                    break;
                compteEtape(i);
            }
            resultat = true;
            // The caller of the Plenar counting releases the grid itself.
            if (famille_ == Famille::FortemPlenar)
                return true;
        } catch (const runtime::Error &e) {
            runtime::Err().Set(e);
            framework::AfficheErreur(TitreEstimation);
        }
        cloture();
        return resultat;
    }

private:
    void nomme()
    {
        switch (famille_) {
        case Famille::Fortem: nommeTablesFortem(state_, db_); break;
        case Famille::Qor: nommeTablesQor(state_, db_); break;
        case Famille::FortemPlenar: nommeTablesFortemPlenar(state_, db_); break;
        }
    }

    /// The number of records of a table or a query of the counted base; one recordset at a
    /// time.
    qint32 compte(const QString &source)
    {
        framework::FermeTable(rs_);
        rs_ = framework::OuvreTable(db_, {Variant(source)});
        return rs_->RecordCount();
    }

    void compteEtape(qint16 i)
    {
        framework::InfoEtape &etape = state_.TabEtapes[size_t(i)];
        qint32 n = 0;
        if (!etape.NomTable.isEmpty()) {
            n = compte(etape.NomTable);
            n = corrige(i, n);
        }
        if (existants_) {
            if (grille_) {
                grille_->AfficheExistants(i, etape.NbTot + n);
                grille_->DoEvents();
            }
            etape.NbTot += n;
            etape.NbConv = 0;
        } else {
            if (grille_) {
                grille_->AfficheConvertis(i, etape.NbConv + n);
                grille_->DoEvents();
            }
            etape.NbConv += n;
        }
        progression(i);
        if (famille_ == Famille::FortemPlenar && grille_)
            grille_->DoEvents();
    }

    qint32 corrige(qint16 i, qint32 n)
    {
        framework::InfoEtape &etape = state_.TabEtapes[size_t(i)];
        if (famille_ == Famille::Qor) {
            switch (i) {
            case 11:
                return n - compte(QStringLiteral("SELECT Code FROM ElementDef WHERE Type = 'O'"));
            case 12:
                return n - compte(QStringLiteral("SELECT Code FROM ElementDef WHERE Type <> 'O'"));
            case 31: return n + compte(QStringLiteral("SuiviMO"));
            default: return n;
            }
        }
        if (famille_ != Famille::Fortem)
            return n;
        switch (i) {
        case 10:
            // The remittance banks replace the journals; the destination is tested for the old
            // table's name.
            if (!TableExiste(*dst_, QStringLiteral("Journaux")))
                toolkit::CreeTableBqRemise(*dst_);
            etape.NomTable = QStringLiteral("BqRemise");
            return n;
        case 28:
            if (!TableExiste(*dst_, QStringLiteral("Lien")))
                toolkit::CreeTableLien(*dst_);
            etape.NomTable = QStringLiteral("Lien");
            return n;
        case 29:
            if (!TableExiste(*dst_, QStringLiteral("Reglement")))
                toolkit::CreeTableReglement(*dst_);
            etape.NomTable = QStringLiteral("Reglement");
            return n;
        case 31:
            // One follow-up per job code with consumption, one per job code with labour (a job
            // with both counts twice) and one per job with neither.
            return compte(QStringLiteral("SELECT CodeSuivi FROM SuiviConso GROUP BY CodeSuivi")) +
                   compte(QStringLiteral("SELECT CodeSuivi FROM SuiviMo GROUP BY CodeSuivi")) +
                   compte(QStringLiteral(
                       "SELECT Suivi.Code FROM Suivi WHERE Suivi.Code NOT IN (SELECT "
                       "SuiviConso.CodeSuivi FROM SuiviConso) AND Suivi.Code NOT IN (SELECT "
                       "SuiviMo.CodeSuivi FROM SuiviMo) GROUP BY Suivi.Code"));
        default: return n;
        }
    }

    void progression(qint32 i)
    {
        if (state_.FrmMenu)
            state_.FrmMenu->SetProgress(i, framework::NombreEtapes);
    }

    void verrou(bool locked)
    {
        if (grille_)
            grille_->SetVerrouGrille(locked);
    }

    /// Errors are ignored from here on: the grid is released whatever happened.
    void cloture()
    {
        framework::FermeTable(rs_);
        if (!grille_)
            return;
        try {
            grille_->SetVerrouGrille(true);
            grille_->ParqueCurseur();
        } catch (const runtime::Error &) {
        }
        try {
            grille_->SetVerrouGrille(false);
        } catch (const runtime::Error &) {
        }
        runtime::Err().Clear();
    }

    framework::RunState &state_;
    dao::Database &db_;
    dao::Database *dst_;
    Famille famille_;
    bool existants_;
    CountingGrid *grille_;
    std::unique_ptr<dao::Recordset> rs_;
};

} // namespace

bool TableExiste(dao::Database &Db, const QString &NomTable)
{
    try {
        auto rs = framework::OuvreTable(Db, {Variant(NomTable)});
        framework::FermeTable(rs);
        return true;
    } catch (const runtime::Error &) {
        runtime::Err().Clear();
        return false;
    }
}

bool CompteTablesFortem(framework::RunState &state, dao::Database &DbSrc, dao::Database &DbDst,
                        CountingGrid *grille)
{
    return Comptage(state, DbSrc, &DbDst, Famille::Fortem, true, grille).execute();
}

bool CompteTablesQor(framework::RunState &state, dao::Database &Db, bool PasseExistants,
                     CountingGrid *grille)
{
    return Comptage(state, Db, nullptr, Famille::Qor, PasseExistants, grille).execute();
}

bool CompteTablesFortemPlenar(framework::RunState &state, dao::Database &Db, bool PasseExistants,
                              CountingGrid *grille)
{
    return Comptage(state, Db, nullptr, Famille::FortemPlenar, PasseExistants, grille).execute();
}

} // namespace workbench
