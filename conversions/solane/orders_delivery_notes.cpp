#include "conversions/solane/orders_delivery_notes.h"

#include "conversions/solane/craftsman_conversions.h"
#include "conversions/solane/single_tables.h"
#include "conversions/solane/table_copy_statement.h"
#include "platform/runtime/conversions.h"

namespace solane
{

QString AjoutePolicesFixes(const runtime::Variant &polices)
{
    QString texte = polices.isNull() ? QString() : runtime::CStr(polices);
    // A last style without its line end would run into the first fixed style and be lost.
    if (!texte.isEmpty() && !texte.endsWith(QStringLiteral("\r\n")))
        texte += QStringLiteral("\r\n");
    return texte + PolicesFixes;
}

bool CopieDocumentsSol(const QString &titre, const QString &TableEntete, const QString &TableLignes,
                       const QString &TablePostes, qint16 NumEtape, dao::Database &DbSrc,
                       dao::Database &DbDst, framework::RunState &state)
{
    QString code;
    CopieParEnregistrement copie;
    copie.Titre = titre;
    copie.Table = TableEntete;
    copie.ProgressionAvantCompte = true;
    copie.Regles = [&](dao::Recordset &dst) {
        dao::Field &polices = dst.Fields(QStringLiteral("Polices"));
        polices.SetValue(AjoutePolicesFixes(polices.Value()));
        // The code as the new header holds it, before it is saved.
        code = runtime::CStr(dst.Fields(QStringLiteral("Code")).Value());
    };
    // Only a header the destination accepted takes its lines and sections: those of a refused
    // one would join the document that already holds its code.
    copie.ApresEnregistrement = [&] {
        RequeteCopieTable(DbSrc, DbDst, TableLignes, code);
        RequeteCopieTable(DbSrc, DbDst, TablePostes, code);
    };
    return CopieTableSol(copie, NumEtape, DbSrc, DbDst, state);
}

bool CopieCommandesSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                       framework::RunState &state)
{
    return CopieDocumentsSol(TitreCommande, QStringLiteral("Commande"),
                             QStringLiteral("CommandeLigne"), QStringLiteral("CommandePoste"),
                             NumEtape, DbSrc, DbDst, state);
}

bool CopieBonsLivraisonSol(qint16 NumEtape, dao::Database &DbSrc, dao::Database &DbDst,
                           framework::RunState &state)
{
    return CopieDocumentsSol(TitreBonLivraison, QStringLiteral("BLCli"),
                             QStringLiteral("BLCliLigne"), QStringLiteral("BLCliPoste"), NumEtape,
                             DbSrc, DbDst, state);
}

} // namespace solane
