#pragma once

// The document line record: one row of FactureLigne, DevisLigne or another line table of the
// suite, read and written member by member so that a table lacking a column still takes the
// others.

#include "platform/dao/dao.h"
#include "platform/runtime/strings.h"

#include <QString>

namespace integration_server
{

/// A text of at most N characters: assigning a longer one keeps its first N, as the line
/// tables' columns hold no more (one fewer when the N-th is half a character beyond the basic
/// plane).
template <qsizetype N> class TexteFixe
{
public:
    TexteFixe() = default;
    TexteFixe(const QString &texte) : texte_(runtime::LeftChars(texte, N)) {}
    TexteFixe(const char *texte) : TexteFixe(QString::fromUtf8(texte)) {}

    operator const QString &() const { return texte_; }
    bool isEmpty() const { return texte_.isEmpty(); }
    QString trimmed() const { return texte_.trimmed(); }
    friend bool operator==(const TexteFixe &a, const QString &b) { return a.texte_ == b; }

private:
    QString texte_;
};

/// One document line. Fixed-length texts are held without their padding blanks.
struct LigneDocument {
    qint32 NumBuf = 0;
    TexteFixe<2> IdTranche;
    TexteFixe<2> IdSsTotal;
    /// "T" section title, "F" supply, "M" labour, "a" equipment, "D" miscellaneous, "O"/"o"
    /// composite work, "S" subtotal, " " a line without a kind.
    QString Type;
    quint8 NivTr = 0;
    quint8 NivOuv = 0;
    TexteFixe<20> Numerotation;
    TexteFixe<20> CodeElem;
    bool NonEdit = false;
    bool SautLigne = false;
    bool SautPage = false;
    bool Variante = false;
    double Qte = 0;
    double Deb = 0; ///< purchase (cost) price
    double FgF = 0;
    double FgMO = 0;
    double FgMat = 0;
    double Fg = 0;   ///< overhead rate
    double Pr = 0;   ///< cost price after overheads
    double Ben = 0;  ///< margin, in percent
    double Coef = 0; ///< sale coefficient
    double Pv = 0;   ///< sale price, francs
    double PvEuro = 0;
    double PvNet = 0;
    double PvNetEuro = 0;
    double Temps = 0;
    quint8 Tva = 0;      ///< VAT code
    TexteFixe<9> Compte; ///< sales account
    TexteFixe<3> Unite;
    TexteFixe<8> FourSsTrait;
    double QteOrig = 0;
    double PvOrig = 0;
    double Avt = 0; ///< progress, in percent
    QString Libelle;
    QString Info;
    QString FormuleMetre;
    QString ResultatMetre;
};

/// A line or article kind as the document lines hold it: equipment, which older company files
/// keep as "A" and the line properties upper-case, is the lower-case "a".
QString TypeLigneDocument(const QString &type);

/// A detail line: supply "F", labour "M", equipment "a" or a line without a kind.
bool EstLigneDetail(const QString &type);

/// Writes the record into the row being added or edited of `rs`, one column at a time: a
/// column the table lacks is skipped (older layouts), a value a column refuses raises its
/// error. Fixed-length texts are written right-trimmed, `Type` as it is. The row is not saved.
void EcritLigneDocument(dao::Recordset &rs, const LigneDocument &ligne);

/// Reads the current row of `rs` into `ligne`, one column at a time: a column that is missing
/// or Null leaves its member as it was.
void LitLigneDocument(dao::Recordset &rs, LigneDocument &ligne);

} // namespace integration_server
