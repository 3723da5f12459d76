#include "workbench/eligibility.h"

#include "framework/dao_routines.h"
#include "framework/services.h"
#include "framework/utilities.h"
#include "platform/files/paths.h"
#include "platform/files/text_file.h"
#include "platform/runtime/conversions.h"
#include "workbench/drivers_p.h"
#include "workbench/edition_tables.h"

#include <array>
#include <memory>
#include <optional>

namespace workbench
{

namespace
{

using runtime::Variant;

const QString CRLF = QStringLiteral("\r\n");

/// Qor V4 and older; orders and delivery notes exist from the next edition on.
constexpr qint16 DerniereEditionSansCommandes = 7;
/// Qor V1: no VAT on fitting in its documents.
constexpr qint16 EditionSansTvaSurPose = 3;

struct TypeDocument {
    const char *entete;
    const char *lignes;
    const char *titre;
    bool depuisQorV5;
};

const TypeDocument TypesDocuments[] = {
    {"Devis", "DevisLigne", "Devis client : ", false},
    {"Commande", "CommandeLigne", "Commandes client : ", true},
    {"BonLivraison", "BonLivraisonLigne", "Bons de livraison client : ", true},
    {"Facture", "FactureLigne", "Factures client : ", false},
};

/// The criteria in the order of their texts: when a document meets several, its report line
/// carries the text of the last one.
enum Critere {
    DocumentFrancs,
    TvaSurPose,
    OuvrageAvecPose,
    RemiseActualisation,
    PrixVenteDeficientActua,
    PUPoseDifferent,
    PrixVenteDeficientPose,
    NombreCriteres
};

const char *const TextesCriteres[NombreCriteres] = {
    " - Document Francs",
    " - TVA sur la Pose",
    " - Ouvrage avec pose",
    " - Remise et actualisation",
    " - Prix de vente déficient _ PVActua ",
    " - PU Pose_PV_PVPose",
    " - Prix de vente déficient _ PUPOse",
};

using Criteres = std::array<bool, NombreCriteres>;

/// A number field's value; none for Null, which makes every comparison with it fail.
std::optional<double> nombre(dao::Recordset &rs, const char *champ)
{
    const Variant v = rs.Fields(champ).Value();
    if (v.isNull())
        return std::nullopt;
    return runtime::CDbl(v);
}

bool differe(const std::optional<double> &a, double b)
{
    return a && *a != b;
}

bool egal(const std::optional<double> &a, double b)
{
    return a && *a == b;
}

bool differe(const std::optional<double> &a, const std::optional<double> &b)
{
    return a && b && *a != *b;
}

/// The line types the fitting criteria look at, compared exactly: "F", "D" and one blank.
bool typeAvecPose(dao::Recordset &ligne)
{
    const Variant type = ligne.Fields("Type").Value();
    if (type.isNull())
        return false;
    const QString t = runtime::CStr(type);
    return t == QLatin1String("F") || t == QLatin1String("D") || t == QLatin1String(" ");
}

void evalueLigne(dao::Recordset &entete, dao::Recordset &ligne, qint16 codeOrigine,
                 Criteres &criteres)
{
    if (codeOrigine <= DerniereEditionSansCommandes && typeAvecPose(ligne) &&
        differe(nombre(ligne, "Temps"), 0)) {
        if (codeOrigine > EditionSansTvaSurPose) {
            if (differe(nombre(ligne, "Tva"), nombre(entete, "TVAHPose")))
                criteres[TvaSurPose] = true;
            if (nombre(ligne, "Remise").value_or(0) > 0 || differe(nombre(ligne, "CoefActua"), 1))
                criteres[RemiseActualisation] = true;
        }
        if (differe(nombre(ligne, "NivOuv"), 0))
            criteres[OuvrageAvecPose] = true;
    }

    const auto pv = nombre(ligne, "PV");
    if (egal(pv, 0) && differe(nombre(ligne, "PvActua"), 0) && differe(nombre(ligne, "PvNet"), 0))
        criteres[PrixVenteDeficientActua] = true;

    if (codeOrigine > DerniereEditionSansCommandes) {
        const auto puPose = nombre(ligne, "PUPose");
        if (!puPose)
            return;
        const auto pvPose = nombre(ligne, "PvPose");
        const auto tempsPose = nombre(ligne, "TempsPose");
        // A missing price makes the rounded comparison fail, as any comparison with Null does.
        if (pv && pvPose &&
            framework::Arrondi(*pv + *pvPose, 2) != framework::Arrondi(*puPose, 2) && *pv != 0 &&
            differe(tempsPose, 0))
            criteres[PUPoseDifferent] = true;
        if (egal(pv, 0) && egal(pvPose, 0) && *puPose != 0)
            criteres[PrixVenteDeficientPose] = true;
    }
}

/// One run of the analysis.
class Analyse
{
public:
    Analyse(framework::RunState &state, DriverHost &host, dao::Database &db, const QDateTime &debut)
        : state_(state), host_(host), db_(db), nomRapport_(NomRapportEligibilite(debut))
    {
    }

    bool execute()
    {
        host_.AideLig(QStringLiteral("Test d'intégrité des données"));
        for (const TypeDocument &type : TypesDocuments) {
            if (type.depuisQorV5 && state_.CodeOrigine <= DerniereEditionSansCommandes)
                continue;
            texteRapport_ += QString::fromUtf8(type.titre) + CRLF;
            if (!arretee_)
                analyseType(type);
        }
        host_.AideLig(QStringLiteral("Test d'intégrité terminé"));
        MetProgression(state_, 0, 0);
        if (!anomalie_)
            return true;
        if (arretee_)
            return false;
        ecritRapport();
        return questionFinale();
    }

private:
    void analyseType(const TypeDocument &type)
    {
        auto entetes = ouvre(type.entete, QStringLiteral("Code"));
        auto lignes = ouvre(type.lignes, QStringLiteral("CodeNumLig"));
        if (framework::TableVide(entetes.get()))
            return;
        entetes->MoveFirst();
        entetes->MoveLast();
        const qint32 total = entetes->RecordCount();
        qint32 faits = 0;
        MetProgression(state_, 0, total);
        entetes->MoveFirst();
        while (!entetes->EOF()) {
            const QString texte = anomalie(*entetes, *lignes);
            if (!texte.isEmpty()) {
                anomalie_ = true;
                texteRapport_ += runtime::CStr(entetes->Fields("Code").Value()) + texte + CRLF;
                if (premiereFois_)
                    questionPremiereAnomalie();
                if (arretee_)
                    return;
            }
            MetProgression(state_, ++faits, total);
            entetes->MoveNext();
        }
    }

    std::unique_ptr<dao::Recordset> ouvre(const char *table, const QString &index)
    {
        auto rs = framework::OuvreTable(db_, {Variant(QString::fromUtf8(table)), Variant(1)});
        rs->SetIndex(index);
        rs->SetLockEdits(false);
        return rs;
    }

    /// The anomaly text of the current document, empty when it passes.
    QString anomalie(dao::Recordset &entete, dao::Recordset &lignes)
    {
        Criteres criteres{};
        const Variant calculEuro = entete.Fields("CalculEuro").Value();
        if (!calculEuro.isNull() && !runtime::CBool(calculEuro))
            criteres[DocumentFrancs] = true;

        const Variant code = entete.Fields("Code").Value();
        lignes.Seek(QStringLiteral(">="), {code, Variant(qint16(0))});
        if (!lignes.NoMatch()) {
            const QString codeDocument = runtime::CStr(code);
            while (!lignes.EOF() && runtime::CStr(lignes.Fields("Code").Value()) == codeDocument) {
                evalueLigne(entete, lignes, state_.CodeOrigine, criteres);
                lignes.MoveNext();
            }
        }

        QString texte;
        for (int c = 0; c < NombreCriteres; ++c)
            if (criteres[size_t(c)])
                texte = QString::fromUtf8(TextesCriteres[c]);
        return texte;
    }

    void questionPremiereAnomalie()
    {
        premiereFois_ = false;
        if (framework::Message(TexteQuestionPremiereAnomalie(), TitreConversion,
                               BoutonsPremiereAnomalie) != 1)
            arretee_ = true;
    }

    bool questionFinale()
    {
        switch (framework::Message(TexteQuestionFinale(nomRapport_), TitreConversion,
                                   BoutonsQuestionFinale)) {
        case 1: return true;
        case 3:
            // The report stays in the program folder; the new company file goes.
            framework::CurrentDesktopOpener().Open(cheminRapport());
            return false;
        default: return false;
        }
    }

    QString cheminRapport() const { return files::WithSlash(state_.RepAppli) + nomRapport_; }

    void ecritRapport()
    {
        const ValeursValidees v = host_.Valeurs();
        const QString libelleOrigine = LibelleDeLaLettre(TableOrigine(), v.LettreOrigine);
        const auto offertes = DestinationsOffertes(libelleOrigine);
        const QString libelleDestination =
            LibelleDeLaLettre(offertes ? offertes->table : TableDestination(), v.LettreDestination);
        const QString texte = QStringLiteral("Dossier d'origine : ") + libelleOrigine +
                              QStringLiteral(" - ") + v.DossierOrigine + CRLF +
                              QStringLiteral("Dossier de destination : ") + libelleDestination +
                              QStringLiteral(" - ") + files::WithSlash(v.DossierDonnees) +
                              v.CodeDossier + CRLF + CRLF + texteRapport_;
        files::TextWriter rapport(cheminRapport());
        rapport.PrintLine(texte);
        rapport.Close();
    }

    framework::RunState &state_;
    DriverHost &host_;
    dao::Database &db_;
    QString nomRapport_;
    QString texteRapport_;
    bool anomalie_ = false;
    bool premiereFois_ = true;
    bool arretee_ = false;
};

} // namespace

QString NomRapportEligibilite(const QDateTime &debut)
{
    return QStringLiteral("RappConv") + debut.toString(QStringLiteral("ddMMyyyy")) +
           QLatin1Char('-') + debut.toString(QStringLiteral("HHmm")) + QStringLiteral(".txt");
}

QString TexteQuestionPremiereAnomalie()
{
    return QStringLiteral(
        "!#Un ou plusieurs documents ne remplissent pas les critères d'éligibilité à la "
        "migration.@"
        "Des anomalies pourraient survenir au cours de leur exploitation@"
        "ultérieure dans la nouvelle version.@"
        "Afin de traiter rapidement les cas les plus courants, veuillez-vous@"
        "reporter au chapitre \"Préalable à toute migration\" de l'aide en ligne du "
        "Convertisseur.@@"
        "Si ce message persiste après contrôle, nous vous encourageons@"
        "à suspendre la phase de migration en cours sur ce site, et à recueillir une sauvegarde "
        "du dossier Tecmora d'origine.@"
        "Celui-ci pourra alors être analysé dans les meilleures conditions@"
        "par votre revendeur informatique et les Services Techniques Velmar Petites "
        "Rorererises.@@"
        "Souhaitez-vous finaliser l'analyse de ce dossier ?");
}

QString TexteQuestionFinale(const QString &nomRapport)
{
    return QStringLiteral("!#L'analyse du dossier est maintenant terminée.@") +
           QStringLiteral("Pour consulter le détail des anomalies, reportez-vous au fichier ") +
           nomRapport + QStringLiteral(" situé dans le répertoire du Convertisseur.@@") +
           QStringLiteral("Souhaitez-vous poursuivre l'exploitation de ce dossier ?");
}

bool AnalyseEligibilite(framework::RunState &state, DriverHost &host, dao::Database &db,
                        const QDateTime &debut)
{
    return Analyse(state, host, db, debut).execute();
}

} // namespace workbench
