#include "integration_server/line_recalculation.h"

#include "framework/utilities.h"
#include "integration_server/cls_projet.h"
#include "integration_server/database_access.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <algorithm>

namespace integration_server
{

using runtime::Variant;

namespace
{

double R(double x, int decimales)
{
    return framework::Arrondi(x, qint16(decimales));
}

bool estTitreOuOuvrage(const QString &type)
{
    return type == QLatin1String("T") || type == QLatin1String("O") || type == QLatin1String("o");
}

/// The accumulator slot of a detail line's kind.
int genreDe(const QString &type)
{
    if (type == QLatin1String("M"))
        return 1;
    if (type == QLatin1String("a"))
        return 2;
    return 0;
}

/// The amounts a line passes on to its subtotal and its sections.
struct Montants {
    double Deb = 0;
    double Pr = 0;
    double Pv = 0;
    double PvEuro = 0;
    double PvNet = 0;
    double PvNetEuro = 0;
    double Temps = 0;
};

class Recalcul
{
public:
    Recalcul(EtatServeur &etat, const Societe &societe, dao::Recordset &rs, const QString &code,
             double coef, bool euro)
        : etat_(etat), societe_(societe), rs_(rs), code_(code), coef_(coef), euro_(euro)
    {
    }

    void zeroSousTotaux();
    void toutesLesLignes();
    qint32 lignes(qint32 numLig, CumulTranche &cumul);

private:
    double taux() const { return societe_.Parametres.TauxEuro; }
    int decPU() const { return societe_.DecPU; }
    int decPTot() const { return societe_.DecPTot; }
    double prix(const LigneDocument &l) const { return euro_ ? l.PvEuro : l.Pv; }

    bool ligneDuDocument()
    {
        return !rs_.EOF() &&
               runtime::CStr(rs_.Fields("Code").Value()).compare(code_, Qt::CaseInsensitive) == 0;
    }
    bool trouve(qint32 numLig)
    {
        rs_.SetIndex(QStringLiteral("CodeNumLig"));
        return ChercheServeur(etat_, &rs_, QStringLiteral("="), {Variant(code_), Variant(numLig)});
    }
    /// The row after `numLig` in NumLig order, read into `l`; false at the document's end.
    bool suivante(qint32 numLig, qint32 &n, LigneDocument &l)
    {
        rs_.SetIndex(QStringLiteral("CodeNumLig"));
        if (!ChercheServeur(etat_, &rs_, QStringLiteral(">"), {Variant(code_), Variant(numLig)}) ||
            !ligneDuDocument())
            return false;
        n = runtime::CLng(rs_.Fields("NumLig").Value());
        l = LigneDocument{};
        LitLigneDocument(rs_, l);
        return true;
    }
    /// Rewrites the current row with `l`.
    void ecrit(const LigneDocument &l)
    {
        rs_.Edit();
        EcritLigneDocument(rs_, l);
        SauveEnregistrement(etat_, rs_);
    }

    void reprixDetail(LigneDocument &l) const;
    static void ajoute(CumulTranche &cumul, const CumulTranche &sous, int decPTot);
    void sommeOuvrageD(LigneDocument &l, CumulTranche &cumul) const;
    void sommeTitre(LigneDocument &l, CumulTranche &cumul) const;
    Montants produits(const LigneDocument &l, int decimales, int decimalesTemps) const;
    void propage(const LigneDocument &lu, const LigneDocument &l);
    void ajouteSousTotal(const LigneDocument &l, const Montants &m);
    void ajouteTitres(const LigneDocument &l, Montants d);

    EtatServeur &etat_;
    const Societe &societe_;
    dao::Recordset &rs_;
    const QString code_;
    const double coef_;
    const bool euro_;
};

void Recalcul::zeroSousTotaux()
{
    rs_.SetIndex(QStringLiteral("TypeIdTr"));
    if (!ChercheServeur(etat_, &rs_, QStringLiteral(">="), {Variant(code_), Variant("S")}))
        return;
    // Every figure a subtotal receives is zeroed, so that a second run gives the same sums.
    const char *const colonnes[] = {"Deb",    "Fg",    "Pr",        "Ben",  "Pv",
                                    "PvEuro", "PvNet", "PvNetEuro", "Temps"};
    while (ligneDuDocument() && runtime::CStr(rs_.Fields("Type").Value()) == QLatin1String("S")) {
        rs_.Edit();
        for (const char *c : colonnes)
            rs_.Fields(c).SetValue(Variant(0.0));
        SauveEnregistrement(etat_, rs_);
        rs_.MoveNext();
    }
}

void Recalcul::toutesLesLignes()
{
    rs_.SetIndex(QStringLiteral("CodeNumLig"));
    // From the document's first row: the title of an invoice is its row 0.
    if (!ChercheServeur(etat_, &rs_, QStringLiteral(">="), {Variant(code_), Variant(qint32(0))}) ||
        !ligneDuDocument())
        return;
    qint32 n = runtime::CLng(rs_.Fields("NumLig").Value());
    LigneDocument l;
    for (;;) {
        CumulTranche cumul;
        const qint32 derniere = lignes(n, cumul);
        if (!suivante(derniere, n, l))
            break;
    }
}

void Recalcul::reprixDetail(LigneDocument &l) const
{
    if (euro_) {
        l.PvEuro = R(l.Pr * (1 + l.Ben / 100), decPU());
        l.Pv = R(l.PvEuro * taux(), decPU());
        l.PvNetEuro = R(l.PvEuro * coef_, decPU());
        l.PvNet = R(l.PvNetEuro * taux(), decPU());
    } else {
        l.Pv = R(l.Pr * (1 + l.Ben / 100), decPU());
        l.PvEuro = R(l.Pv / taux(), decPU());
        l.PvNet = R(l.Pv * coef_, decPU());
        l.PvNetEuro = R(l.PvNet / taux(), decPU());
    }
}

void Recalcul::ajoute(CumulTranche &cumul, const CumulTranche &sous, int decPTot)
{
    const double q = sous.Qte;
    for (size_t k = 0; k < cumul.Genres.size(); ++k) {
        CumulTranche::Genre &g = cumul.Genres[k];
        const CumulTranche::Genre &s = sous.Genres[k];
        g.Deb += R(q * s.Deb, decPTot);
        g.Pr += R(q * s.Pr, decPTot);
        g.Pv += R(q * s.Pv, decPTot);
        g.Temps += R(q * s.Temps, 2);
        if (g.Fg == 0)
            g.Fg = s.Fg;
    }
    if (cumul.Ben == 0)
        cumul.Ben = sous.Ben;
    cumul.Pv += R(q * sous.Pv, decPTot);
    cumul.PvEuro += R(q * sous.PvEuro, decPTot);
    cumul.PvNet += R(q * sous.PvNet, decPTot);
    cumul.PvNetEuro += R(q * sous.PvNetEuro, decPTot);
}

void Recalcul::sommeOuvrageD(LigneDocument &l, CumulTranche &cumul) const
{
    double cout = 0;
    double revient = 0;
    double vente = 0;
    for (const CumulTranche::Genre &g : cumul.Genres) {
        const double pr = g.Deb * (1 + g.Fg / 100);
        cout += g.Deb;
        revient += pr;
        vente += pr * (1 + cumul.Ben / 100);
    }
    l.Deb = R(cout, decPU());
    if (cout != 0)
        l.Fg = R((revient - cout) / cout * 100, 4);
    l.Pr = R(revient, decPU());
    // Francs become euros by dividing by the rate, as everywhere else.
    if (euro_) {
        l.PvEuro = R(vente, decPU());
        l.Pv = R(l.PvEuro * taux(), decPU());
    } else {
        l.Pv = R(vente, decPU());
        l.PvEuro = R(l.Pv / taux(), decPU());
    }
    if (l.Pr != 0)
        l.Ben = R((prix(l) - l.Pr) / l.Pr * 100, 4);
}

void Recalcul::sommeTitre(LigneDocument &l, CumulTranche &cumul) const
{
    double deb = 0;
    double pr = 0;
    for (CumulTranche::Genre &g : cumul.Genres) {
        deb += g.Deb;
        pr += g.Pr;
        if (g.Deb != 0)
            g.Fg = R((g.Pr - g.Deb) / g.Deb * 100, 4);
    }
    l.Deb = R(deb, decPU());
    l.Pr = R(pr, decPU());
    for (const CumulTranche::Genre &g : cumul.Genres)
        if (g.Pr != 0)
            cumul.Ben = R((g.Pv - g.Pr) / g.Pr * 100, 4);
    l.Pv = cumul.Pv;
    l.PvEuro = cumul.PvEuro;
    if (l.Deb != 0) {
        Variant fg(R((l.Pr - l.Deb) / l.Deb * 100, 4));
        BorneValeur(6, fg);
        l.Fg = runtime::CDbl(fg);
    }
    if (l.Pr != 0) {
        Variant ben(R((prix(l) - l.Pr) / l.Pr * 100, 4));
        BorneValeur(8, ben);
        l.Ben = runtime::CDbl(ben);
    }
}

qint32 Recalcul::lignes(qint32 numLig, CumulTranche &cumul)
{
    if (!trouve(numLig))
        return numLig;
    LigneDocument l;
    LitLigneDocument(rs_, l);
    const LigneDocument lu = l;

    if (EstLigneDetail(l.Type)) {
        CumulTranche::Genre &g = cumul.Genres[size_t(genreDe(l.Type))];
        g.Deb = l.Deb;
        g.Fg = l.Fg;
        g.Pr = l.Pr;
        g.Temps = l.Temps;
        g.Pv = prix(l);
        cumul.Ben = l.Ben;
        reprixDetail(l);
        cumul.Pv = l.Pv;
        cumul.PvEuro = l.PvEuro;
        cumul.PvNet = l.PvNet;
        cumul.PvNetEuro = l.PvNetEuro;
        cumul.Qte = l.Qte;
        cumul.Tva = l.Tva;
        // Any of the four prices, so that a stale euro price is mended too.
        if (l.Pv != lu.Pv || l.PvEuro != lu.PvEuro || l.PvNet != lu.PvNet ||
            l.PvNetEuro != lu.PvNetEuro)
            ecrit(l);
        if (l.NivOuv == 0)
            propage(lu, l);
        return numLig;
    }
    if (!estTitreOuOuvrage(l.Type))
        return numLig;

    const bool titre = l.Type == QLatin1String("T");
    qint32 position = numLig;
    qint32 n = 0;
    LigneDocument r;
    while (suivante(position, n, r)) {
        const bool dedans = titre ? !(r.Type == QLatin1String("T") && r.NivTr <= l.NivTr)
                                  : r.Type != l.Type && r.NivOuv > l.NivOuv;
        if (!dedans)
            break;
        position = n;
        if (r.Type == QLatin1String("S") || !LigneAvecMontants(r))
            continue;
        CumulTranche sous;
        position = lignes(n, sous);
        if (r.Variante == l.Variante)
            ajoute(cumul, sous, decPTot());
    }

    if (!titre && societe_.Parametres.ModeCalcPVOuv == QLatin1String("D"))
        sommeOuvrageD(l, cumul);
    else
        sommeTitre(l, cumul);
    l.PvNet = cumul.PvNet;
    l.PvNetEuro = cumul.PvNetEuro;
    l.Temps = cumul.Genres[0].Temps + cumul.Genres[1].Temps +
              (societe_.Parametres.TempsMat ? cumul.Genres[2].Temps : 0);
    cumul.Qte = l.Qte;
    if (trouve(numLig))
        ecrit(l);
    if (l.Type == QLatin1String("O") && l.NivOuv == 0)
        propage(lu, l);
    return position;
}

Montants Recalcul::produits(const LigneDocument &l, int decimales, int decimalesTemps) const
{
    const double q = l.Qte;
    Montants m;
    m.Deb = R(q * l.Deb, decimales);
    m.Pr = R(q * l.Pr, decimales);
    m.Pv = R(q * l.Pv, decimales);
    m.PvEuro = R(q * l.PvEuro, decimales);
    m.PvNet = R(q * l.PvNet, decimales);
    m.PvNetEuro = R(q * l.PvNetEuro, decimales);
    if (l.Type != QLatin1String("a") || societe_.Parametres.TempsMat)
        m.Temps = R(q * l.Temps, decimalesTemps);
    return m;
}

void Recalcul::propage(const LigneDocument &lu, const LigneDocument &l)
{
    if (lu.Qte == 0 && l.Qte == 0)
        return;
    const Montants nouveau = produits(l, decPU(), 2);
    if (!l.IdSsTotal.trimmed().isEmpty())
        ajouteSousTotal(l, nouveau);
    const Montants ancien = produits(lu, decPU(), 2);
    ajouteTitres(l, {nouveau.Deb - ancien.Deb, nouveau.Pr - ancien.Pr, nouveau.Pv - ancien.Pv,
                     nouveau.PvEuro - ancien.PvEuro, nouveau.PvNet - ancien.PvNet,
                     nouveau.PvNetEuro - ancien.PvNetEuro, nouveau.Temps - ancien.Temps});
}

void ajouteMontants(LigneDocument &l, const Montants &m)
{
    l.Deb += m.Deb;
    l.Pr += m.Pr;
    l.Pv += m.Pv;
    l.PvEuro += m.PvEuro;
    l.PvNet += m.PvNet;
    l.PvNetEuro += m.PvNetEuro;
    l.Temps += m.Temps;
}

void Recalcul::ajouteSousTotal(const LigneDocument &l, const Montants &m)
{
    rs_.SetIndex(QStringLiteral("TypeIdTr"));
    if (!ChercheServeur(etat_, &rs_, QStringLiteral(">="), {Variant(code_), Variant("S")}))
        return;
    const QString id = l.IdSsTotal.trimmed();
    for (; ligneDuDocument() && runtime::CStr(rs_.Fields("Type").Value()) == QLatin1String("S");
         rs_.MoveNext()) {
        LigneDocument s;
        LitLigneDocument(rs_, s);
        if (s.IdSsTotal.trimmed() != id)
            continue;
        if (s.Variante != l.Variante)
            return;
        ajouteMontants(s, m);
        s.Fg = s.Deb != 0 ? R((s.Pr - s.Deb) / s.Deb * 100, 4) : 0;
        s.Ben = s.Pr != 0 ? R((prix(s) - s.Pr) / s.Pr * 100, 4) : 0;
        ecrit(s);
        return;
    }
}

void Recalcul::ajouteTitres(const LigneDocument &l, Montants d)
{
    rs_.SetIndex(QStringLiteral("TypeIdTr"));
    if (!ChercheServeur(etat_, &rs_, QStringLiteral("="),
                        {Variant(code_), Variant("T"), Variant(l.IdTranche)}))
        return;
    for (;;) {
        LigneDocument t;
        LitLigneDocument(rs_, t);
        const qint32 n = runtime::CLng(rs_.Fields("NumLig").Value());
        const Montants avant = produits(t, decPTot(), decPTot());
        ajouteMontants(t, d);
        ecrit(t);
        if (t.NivTr <= 1)
            return;
        const Montants apres = produits(t, decPTot(), decPTot());
        d = {apres.Deb - avant.Deb,     apres.Pr - avant.Pr,
             apres.Pv - avant.Pv,       apres.PvEuro - avant.PvEuro,
             apres.PvNet - avant.PvNet, apres.PvNetEuro - avant.PvNetEuro,
             apres.Temps - avant.Temps};
        // The enclosing title: the nearest title before this one with a lower level.
        rs_.SetIndex(QStringLiteral("TypeNumLig"));
        if (!ChercheServeur(etat_, &rs_, QStringLiteral("="),
                            {Variant(code_), Variant("T"), Variant(n)}))
            return;
        bool englobant = false;
        for (rs_.MovePrevious(); !rs_.BOF() && ligneDuDocument() &&
                                 runtime::CStr(rs_.Fields("Type").Value()) == QLatin1String("T");
             rs_.MovePrevious()) {
            if (runtime::CByte(rs_.Fields("NivTr").Value()) < t.NivTr) {
                englobant = true;
                break;
            }
        }
        if (!englobant)
            return;
    }
}

} // namespace

void SauveEnregistrement(EtatServeur &etat, dao::Recordset &rs)
{
    if (MiseAJourAvecReprise(etat, rs) == 0)
        return;
    try {
        rs.CancelUpdate();
    } catch (const runtime::Error &) {
    }
    throw runtime::Error(ErreurEnregistrementRefuse,
                         QStringLiteral("L'enregistrement n'a pas pu être mis à jour."));
}

void PrepareLignesFacture(EtatServeur &etat, const Societe &societe, FactureEnCours &facture)
{
    if (!facture.TableLignes)
        runtime::Raise(runtime::err::ObjectNotSet);
    double coef = 1;
    RecalculeTranches(etat, societe, *facture.TableLignes, facture.CodeFacture, coef,
                      societe.Parametres.DossierEuro, facture.FactureEuro);
}

void RecalculeTranches(EtatServeur &etat, const Societe &societe, dao::Recordset &lignes,
                       const QString &code, double &coef, bool /*dossierEuro*/, bool euro)
{
    Recalcul r(etat, societe, lignes, code, coef, euro);
    r.zeroSousTotaux();
    r.toutesLesLignes();
}

qint32 RecalculeLignes(EtatServeur &etat, const Societe &societe, dao::Recordset &lignes,
                       const QString &code, qint32 numLig, CumulTranche &cumul, double coef,
                       bool /*dossierEuro*/, bool euro)
{
    return Recalcul(etat, societe, lignes, code, coef, euro).lignes(numLig, cumul);
}

bool LigneAvecMontants(const LigneDocument &l)
{
    return l.Qte != 0 || l.Deb != 0 || l.Pr != 0 || l.Pv != 0;
}

bool BorneValeur(int genre, Variant &valeur)
{
    double bas = 0;
    double haut = 0;
    switch (genre) {
    case 6: bas = 0, haut = 999.9999; break;
    case 8: bas = -999.9999, haut = 999.9999; break;
    case 9: bas = 0, haut = 999.999999; break;
    case 25: bas = -999.99, haut = 999.99; break;
    default: return false;
    }
    if (!valeur.isNumber())
        return false;
    const double v = runtime::CDbl(valeur);
    const double borne = std::clamp(v, bas, haut);
    if (borne == v)
        return false;
    valeur = Variant(borne);
    return true;
}

} // namespace integration_server
