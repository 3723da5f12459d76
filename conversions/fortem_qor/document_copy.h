#pragma once

// The walk shared by the sales-document conversions: a header copied by name and saved, then its
// lines and its sections (found from its Code on the index CodeNumLig, while the Code is the
// header's, compared exactly), then the document counted. A duplicate key leaves the rest of its
// document out (what was saved of it stays, pending records are dropped) and the document is not
// counted; a record copy that fails ends the conversion with False; any other error is shown
// under the conversion's title and ends it with False. True at the end of the headers, after a
// stop or for an empty header table. Every recordset is closed on return. A conversion states its
// tables, its field rules and the few points where its walk differs.

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"
#include "toolkit/style_list.h"

#include <QString>

#include <functional>

namespace fortem_qor
{

/// The error title and the header, line and section tables on both sides.
struct TablesDocuments {
    QString Titre;
    QString Entete;
    QString Lignes;
    QString Postes;
    QString EnteteDst;
    QString LignesDst;
    QString PostesDst;
};

/// Tables of the same names on both sides.
TablesDocuments MemesTables(const QString &titre, const QString &entete, const QString &lignes,
                            const QString &postes);

/// One kind of sales document.
struct ModeleDocuments {
    TablesDocuments Tables;
    /// The user-added fields of the source header table are created in the destination one
    /// before it opens.
    bool ChampsSupplementaires = false;
    /// The stop flag is also obeyed between lines (it always is between headers and sections).
    bool ArretEntreLignes = false;
    /// The bar moves once per header, line and section saved; otherwise once per document,
    /// just before it is counted.
    bool AvanceParEnregistrement = false;
    /// The header's rules on the new record, after the copy by name and before its save. The
    /// style state is shared by the whole run.
    std::function<void(dao::Recordset &src, dao::Recordset &dst, toolkit::EtatPolices &polices)>
        RegleEntete;
    /// A line's rules on the new record, before its save; empty: none.
    std::function<void(dao::Recordset &src, dao::Recordset &dst)> RegleLigne;
    /// A section's rules on the new record, before its save; empty: none.
    std::function<void(dao::Recordset &src, dao::Recordset &dst)> ReglePoste;
    /// When not empty, this table is opened on both sides under `IndexLiens` and `CopieLiens`
    /// runs once a document is counted (an invoice's delivery notes).
    QString TableLiens;
    QString IndexLiens;
    std::function<void(const QString &code, dao::Recordset &src, dao::Recordset &dst)> CopieLiens;
};

/// Converts every document of `m` from `DbSrc` into `DbDst`, counted under step `NumEtape`.
bool CopieDocuments(const ModeleDocuments &m, qint16 NumEtape, dao::Database &DbSrc,
                    dao::Database &DbDst, framework::RunState &state);

/// A non-empty Polices of the new header rebuilt into the ten styles of the new edition.
void ReconstruitPolicesEntete(dao::Recordset &dst, toolkit::EtatPolices &polices);

/// Field access and the tests the document rules share.
namespace document
{

runtime::Variant valeur(dao::Recordset &rs, const char *champ);
void affecte(dao::Recordset &rs, const char *champ, const runtime::Variant &v);
/// True only for a value that reads as True: Null is not.
bool estVrai(const runtime::Variant &v);
/// A number equal to zero: Null is neither zero nor anything else.
bool estZero(const runtime::Variant &v);
/// A code as text; Null reads as the empty text.
QString texte(const runtime::Variant &v);

} // namespace document

} // namespace fortem_qor
