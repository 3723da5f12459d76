#include "integration_server/document_totals.h"

#include "framework/dao_routines.h"
#include "framework/utilities.h"
#include "integration_server/database_access.h"
#include "integration_server/document_line.h"
#include "integration_server/line_recalculation.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>

namespace integration_server
{

using runtime::Currency;
using runtime::Variant;

namespace
{

double R(double x, int decimales)
{
    return framework::Arrondi(x, qint16(decimales));
}

bool vrai(const Variant &v)
{
    return !v.isEmpty() && !v.isNull() && runtime::CBool(v);
}

double reel(dao::Recordset &rs, const QString &colonne)
{
    return runtime::CDbl(rs.Fields(colonne).Value());
}

double reel(dao::Recordset &rs, const char *colonne)
{
    return reel(rs, QString::fromLatin1(colonne));
}

bool memeCode(dao::Recordset &rs, const QString &code)
{
    return !rs.EOF() &&
           runtime::CStr(rs.Fields("Code").Value()).compare(code, Qt::CaseInsensitive) == 0;
}

double somme(const TotauxDocument::ParCode &t, int decimales)
{
    double s = 0;
    for (double v : t)
        s += v;
    return R(s, decimales);
}

QString colonne(const char *nom, int i)
{
    return QString::fromLatin1(nom) + QString::number(i);
}

/// The processing counter raised for a scope, lowered on every way out.
class TraitementEnCours
{
public:
    explicit TraitementEnCours(EtatServeur &etat) : etat_(etat) { IncrementeTraitement(etat_); }
    ~TraitementEnCours() { DecrementeTraitement(etat_); }
    TraitementEnCours(const TraitementEnCours &) = delete;
    TraitementEnCours &operator=(const TraitementEnCours &) = delete;

private:
    EtatServeur &etat_;
};

class Totaux
{
public:
    Totaux(EtatServeur &etat, const Societe &societe, TotauxDocument &t, dao::Recordset &entete,
           dao::Recordset &postes, const QString &code, bool euro)
        : etat_(etat), societe_(societe), t_(t), entete_(entete), postes_(postes), code_(code),
          euro_(euro)
    {
    }

    void facturePrecedente();
    void litPostes();
    void appliquePostesEtTva(bool tvaForcee);
    void ecrit(bool facture, double revision);

private:
    double taux() const { return societe_.Parametres.TauxEuro; }
    int dec() const { return societe_.DecPTot; }
    /// A stored amount in `euroStocke` currency as francs and euros.
    std::pair<double, double> deuxMonnaies(double v, bool euroStocke) const
    {
        return euroStocke ? std::pair{R(v * taux(), dec()), v} : std::pair{v, R(v / taux(), dec())};
    }
    void tvaForceeAppliquee();

    EtatServeur &etat_;
    const Societe &societe_;
    TotauxDocument &t_;
    dao::Recordset &entete_;
    dao::Recordset &postes_;
    const QString code_;
    const bool euro_;
};

void Totaux::facturePrecedente()
{
    t_.TotalPvNet = t_.TotalPv;
    t_.TotalPvNetEuro = t_.TotalPvEuro;
    const QString precedente =
        runtime::CStr(framework::ValeurChamp(entete_, Variant("FacPrec"))).trimmed();
    if (precedente.isEmpty())
        return;
    const QByteArray ici = entete_.Bookmark();
    const bool trouvee =
        ChercheServeur(etat_, &entete_, QStringLiteral("="), {Variant(precedente)});
    if (trouvee) {
        const bool euroPrec = runtime::CBool(entete_.Fields("CalculEuro").Value());
        std::tie(t_.PrecPv, t_.PrecPvEuro) = deuxMonnaies(reel(entete_, "TotalPv"), euroPrec);
        std::tie(t_.PrecHT, t_.PrecHTEuro) = deuxMonnaies(reel(entete_, "TotalHT"), euroPrec);
        for (int i = 0; i <= 5; ++i)
            std::tie(t_.PrecHTCode[i], t_.PrecHTCodeEuro[i]) =
                deuxMonnaies(reel(entete_, colonne("HT", i)), euroPrec);
    }
    entete_.SetBookmark(ici);
    if (!trouvee)
        return;
    t_.TotalPvNet -= t_.PrecPv;
    t_.TotalPvNetEuro -= t_.PrecPvEuro;
    t_.TotalHT -= t_.PrecHT;
    t_.TotalHTEuro -= t_.PrecHTEuro;
    for (int i = 0; i <= 5; ++i) {
        t_.HT[i] -= t_.PrecHTCode[i];
        t_.HTEuro[i] -= t_.PrecHTCodeEuro[i];
    }
    AjusteArrondis(t_.TotalHT, t_.HT, dec());
    AjusteArrondis(t_.TotalHTEuro, t_.HTEuro, dec());
}

void Totaux::litPostes()
{
    t_.NbPostes = 0;
    postes_.SetIndex(QStringLiteral("CodeNumLig"));
    if (!ChercheServeur(etat_, &postes_, QStringLiteral(">="),
                        {Variant(code_), Variant(qint32(1))}))
        return;
    for (; memeCode(postes_, code_) && t_.NbPostes < 5; postes_.MoveNext()) {
        const qint32 numLig = runtime::CLng(postes_.Fields("NumLig").Value());
        if (numLig > 5)
            break;
        PosteDocument &p = t_.Postes[size_t(++t_.NbPostes)];
        p = PosteDocument{};
        p.ChoixPC = runtime::CBool(framework::ValeurChamp(postes_, Variant("ChoixPC")));
        p.Libelle = runtime::CStr(framework::ValeurChamp(postes_, Variant("Libelle")));
        if (p.ChoixPC) {
            // Every item is taken on the same base, the net total before the items. Unrounded:
            // the net total aims at the exact sum, as the suite's own recalculation does.
            p.PourCent = reel(postes_, "PourCent");
            p.Montant = t_.TotalHT * p.PourCent / 100;
            p.MontantEuro = t_.TotalHTEuro * p.PourCent / 100;
        } else {
            std::tie(p.Montant, p.MontantEuro) = deuxMonnaies(reel(postes_, "Montant"), euro_);
            if (t_.TotalHT != 0)
                p.PourCent = R(p.Montant / t_.TotalHT * 100, 4);
        }
    }
}

void Totaux::appliquePostesEtTva(bool tvaForcee)
{
    t_.HTNet = t_.HT;
    t_.HTNetEuro = t_.HTEuro;
    double montants = 0;
    double montantsEuro = 0;
    for (int k = 1; k <= t_.NbPostes; ++k) {
        const PosteDocument &p = t_.Postes[size_t(k)];
        if (p.Montant == 0)
            continue;
        montants += p.Montant;
        montantsEuro += p.MontantEuro;
        if (p.ChoixPC || p.Montant < 0) {
            const double avant = somme(t_.HTNet, dec());
            const double avantEuro = somme(t_.HTNetEuro, dec());
            for (size_t i = 0; i < t_.HT.size(); ++i) {
                t_.HTNet[i] += R(t_.HT[i] * p.PourCent / 100, dec());
                t_.HTNetEuro[i] += R(t_.HTEuro[i] * p.PourCent / 100, dec());
            }
            if (!p.ChoixPC) {
                AjusteArrondis(avant + p.Montant, t_.HTNet, dec());
                AjusteArrondis(avantEuro + p.MontantEuro, t_.HTNetEuro, dec());
            }
        } else {
            // A charge goes whole to the code with the largest base, the lowest among equals.
            size_t plusGrand = 0;
            for (size_t i = 1; i < t_.HT.size(); ++i)
                if (t_.HT[i] > t_.HT[plusGrand])
                    plusGrand = i;
            t_.HTNet[plusGrand] += p.Montant;
            t_.HTNetEuro[plusGrand] += p.MontantEuro;
        }
    }
    AjusteArrondis(t_.TotalHT + montants, t_.HTNet, dec());
    AjusteArrondis(t_.TotalHTEuro + montantsEuro, t_.HTNetEuro, dec());
    t_.TotalHTNet = somme(t_.HTNet, dec());
    t_.TotalHTNetEuro = somme(t_.HTNetEuro, dec());

    t_.TVA = {};
    t_.TVAEuro = {};
    for (int i = 1; i <= 5; ++i) {
        const double taux = reel(entete_, colonne("Taux", i));
        t_.TVA[size_t(i)] = R(t_.HTNet[size_t(i)] * taux / 100, dec());
        t_.TVAEuro[size_t(i)] = R(t_.HTNetEuro[size_t(i)] * taux / 100, dec());
    }
    t_.TvaCalculee = somme(t_.TVA, dec());
    t_.TvaCalculeeEuro = somme(t_.TVAEuro, dec());
    t_.TvaAppliquee = t_.TvaCalculee;
    t_.TvaAppliqueeEuro = t_.TvaCalculeeEuro;
    t_.TotalTTC = R(t_.TotalHTNet + t_.TvaAppliquee, dec());
    t_.TotalTTCEuro = R(t_.TotalHTNetEuro + t_.TvaAppliqueeEuro, dec());
    if (tvaForcee)
        tvaForceeAppliquee();
}

/// A VAT typed by hand is kept, the stored total with it, when it lies within 0.05 of the
/// computed one. The stored amounts are in the document's currency, so the other currency is
/// derived from them like every other converted amount.
void Totaux::tvaForceeAppliquee()
{
    const double ttc = reel(entete_, "TotalTTC");
    const double htNet = euro_ ? t_.TotalHTNetEuro : t_.TotalHTNet;
    const double calculee = euro_ ? t_.TvaCalculeeEuro : t_.TvaCalculee;
    const double appliquee = R(ttc - htNet, dec());
    if (std::abs(appliquee - calculee) > 0.05 + 1e-9)
        return;
    const auto [franc, euro] = deuxMonnaies(appliquee, euro_);
    t_.TvaAppliquee = franc;
    t_.TvaAppliqueeEuro = euro;
    AjusteArrondis(franc, t_.TVA, dec());
    AjusteArrondis(euro, t_.TVAEuro, dec());
    const auto [ttcFranc, ttcEuro] = deuxMonnaies(ttc, euro_);
    t_.TotalTTC = euro_ ? R(t_.TotalHTNet + franc, dec()) : ttcFranc;
    t_.TotalTTCEuro = euro_ ? ttcEuro : R(t_.TotalHTNetEuro + euro, dec());
}

void Totaux::ecrit(bool facture, double revision)
{
    const auto doc = [this](double franc, double euro) { return Variant(euro_ ? euro : franc); };
    if (facture) {
        // The change is taken from the total stored now, inside the transaction: a retry after
        // a failed write finds the same stored total and the same balance.
        const double ttc = euro_ ? t_.TotalTTCEuro : t_.TotalTTC;
        MajSoldeTiers(etat_, societe_, QStringLiteral("C"),
                      runtime::CStr(framework::ValeurChamp(entete_, Variant("CodeClient"))),
                      ttc - reel(entete_, "TotalTTC"), euro_);
    }
    // A quote moves no balance.

    entete_.Edit();
    const auto champ = [this](const QString &nom, const Variant &v) {
        entete_.Fields(nom).SetValue(v);
    };
    champ(QStringLiteral("TotalDeb"), Variant(t_.TotalDeb));
    champ(QStringLiteral("TotalPR"), Variant(t_.TotalPR));
    champ(QStringLiteral("Actua"), Variant(R(revision, 4)));
    champ(QStringLiteral("TotalPv"), doc(t_.TotalPv, t_.TotalPvEuro));
    champ(QStringLiteral("TotalHT"),
          doc(R(t_.TotalHT + t_.PrecHT, dec()), R(t_.TotalHTEuro + t_.PrecHTEuro, dec())));
    champ(QStringLiteral("TotalHTNet"), doc(t_.TotalHTNet, t_.TotalHTNetEuro));
    champ(QStringLiteral("TotalTva"), doc(t_.TvaAppliquee, t_.TvaAppliqueeEuro));
    champ(QStringLiteral("TvaReelle"), doc(t_.TvaCalculee, t_.TvaCalculeeEuro));
    champ(QStringLiteral("TotalTTC"), doc(t_.TotalTTC, t_.TotalTTCEuro));
    champ(QStringLiteral("NetAPayer"), doc(t_.TotalTTC, t_.TotalTTCEuro));
    champ(QStringLiteral("Variante"), doc(t_.VarianteTTC, t_.VarianteTTCEuro));
    for (size_t i = 0; i <= 5; ++i) {
        champ(colonne("HT", int(i)), doc(R(t_.HT[i] + t_.PrecHTCode[i], dec()),
                                         R(t_.HTEuro[i] + t_.PrecHTCodeEuro[i], dec())));
        champ(colonne("HTNet", int(i)), doc(t_.HTNet[i], t_.HTNetEuro[i]));
        champ(colonne("TVA", int(i)), doc(t_.TVA[i], t_.TVAEuro[i]));
    }
    SauveEnregistrement(etat_, entete_);

    // The items are stored again as rows 1 to NbPostes, in the order they were read.
    postes_.SetIndex(QStringLiteral("CodeNumLig"));
    for (int k = 1; k <= t_.NbPostes; ++k) {
        const PosteDocument &p = t_.Postes[size_t(k)];
        if (ChercheServeur(etat_, &postes_, QStringLiteral("="),
                           {Variant(code_), Variant(qint32(k))})) {
            postes_.Edit();
        } else {
            postes_.AddNew();
            postes_.Fields("Code").SetValue(Variant(code_));
            postes_.Fields("NumLig").SetValue(Variant(qint16(k)));
        }
        postes_.Fields("Libelle").SetValue(Variant(p.Libelle));
        postes_.Fields("ChoixPC").SetValue(Variant(p.ChoixPC));
        if (p.ChoixPC)
            postes_.Fields("PourCent").SetValue(Variant(p.PourCent));
        else
            postes_.Fields("Montant").SetValue(doc(p.Montant, p.MontantEuro));
        SauveEnregistrement(etat_, postes_);
    }
    for (int k = t_.NbPostes + 1; k <= 5; ++k)
        if (ChercheServeur(etat_, &postes_, QStringLiteral("="),
                           {Variant(code_), Variant(qint32(k))}) &&
            SupprimeEnregistrement(etat_, postes_) != 0)
            throw runtime::Error(ErreurEnregistrementRefuse,
                                 QStringLiteral("L'enregistrement n'a pas pu être supprimé."));
}

} // namespace

void AjusteArrondis(double total, std::vector<double> &t, int decimales)
{
    if (t.empty())
        return;
    std::vector<size_t> nonNuls;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] != 0)
            nonNuls.push_back(i);
    if (nonNuls.empty()) {
        t[0] = total;
        return;
    }
    const double facteur = std::pow(10.0, decimales);
    const auto unites = [&](double v) { return std::llround(R(v, decimales) * facteur); };
    // Currency arithmetic: four exact decimals.
    qint64 sommeC = 0;
    std::vector<qint64> valeurs(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        valeurs[i] = Currency::fromDouble(t[i]).scaled;
        sommeC += valeurs[i];
    }
    const qint64 totalC = Currency::fromDouble(total).scaled;
    const double pas = 1 / facteur;
    const auto ecart = [&] { return double(sommeC - totalC) / double(Currency::Scale); };
    if (unites(ecart()) == 0)
        return;
    const double e = ecart();
    double d = std::max(R(std::abs(e) / double(nonNuls.size()), decimales), pas);
    const qint64 dC = std::max<qint64>(Currency::fromDouble(d).scaled, 1);
    for (size_t n = 0; unites(ecart()) != 0; n = (n + 1) % nonNuls.size()) {
        // Never more than what remains, rounded as the loop's test rounds it: the correction
        // that would overshoot is the one that made the difference swing for ever.
        const double reste = R(ecart(), decimales);
        const qint64 resteC = std::llabs(Currency::fromDouble(reste).scaled);
        const qint64 correction = std::min(dC, resteC) * (reste > 0 ? 1 : -1);
        valeurs[nonNuls[n]] -= correction;
        sommeC -= correction;
    }
    for (size_t i : nonNuls)
        t[i] = double(valeurs[i]) / double(Currency::Scale);
}

void AjusteArrondis(double total, TotauxDocument::ParCode &t, int decimales)
{
    std::vector<double> v(t.begin(), t.end());
    AjusteArrondis(total, v, decimales);
    std::copy(v.begin(), v.end(), t.begin());
}

void CalculeLignesEuro(const Societe &societe, TotauxDocument &t, dao::Recordset &entete,
                       dao::Recordset &lignes, const QString &code, const Variant &avancement)
{
    t = TotauxDocument{};
    const int dec = societe.DecPTot;
    const bool progression = vrai(avancement);
    const auto quantite = [&](const LigneDocument &l) {
        return progression ? l.Qte * l.Avt / 100 : l.Qte;
    };

    std::array<double, 4> coefs{1, 1, 1, 1};
    std::array<bool, 4> variantes{};
    int niveau = 0;
    const auto ouvre = [&](int n, const LigneDocument &l) {
        niveau = n;
        for (int i = n + 1; i <= 3; ++i) {
            coefs[size_t(i)] = 1;
            variantes[size_t(i)] = false;
        }
        if (n > 0) {
            coefs[size_t(n)] = quantite(l);
            variantes[size_t(n)] = l.Variante;
        }
    };

    lignes.SetIndex(QStringLiteral("CodeNumLig"));
    lignes.Seek(QStringLiteral(">="), {Variant(code), Variant(qint32(1))});
    for (; !lignes.NoMatch() && memeCode(lignes, code); lignes.MoveNext()) {
        LigneDocument l;
        LitLigneDocument(lignes, l);
        if (l.Type == QLatin1String("T")) {
            ouvre(std::clamp(int(l.NivTr) - 1, 0, 3), l);
        } else if (l.Type == QLatin1String("O")) {
            ouvre(2, l);
        } else if (l.Type == QLatin1String("o")) {
            ouvre(3, l);
        } else if (EstLigneDetail(l.Type)) {
            if (2 + l.NivOuv <= niveau) {
                // The composite levels still open are closed.
                niveau = l.NivOuv == 0 ? 1 : 2;
                for (int i = niveau + 1; i <= 3; ++i) {
                    coefs[size_t(i)] = 1;
                    variantes[size_t(i)] = false;
                }
            }
            const double facteur = quantite(l) * coefs[0] * coefs[1] * coefs[2] * coefs[3];
            const double montant = R(facteur * l.PvNet, dec);
            const double montantEuro = R(facteur * l.PvNetEuro, dec);
            const bool variante =
                l.Variante || variantes[0] || variantes[1] || variantes[2] || variantes[3];
            if (variante) {
                const double taux = l.Tva == 0 ? 0 : reel(entete, colonne("Taux", l.Tva));
                t.VarianteTTC += R(montant * (1 + taux / 100), dec);
                t.VarianteTTCEuro += R(montantEuro * (1 + taux / 100), dec);
            } else {
                if (l.Tva > 5)
                    runtime::Raise(runtime::err::SubscriptOutOfRange);
                t.HT[l.Tva] += montant;
                t.HTEuro[l.Tva] += montantEuro;
            }
        }
    }

    lignes.Seek(QStringLiteral(">="), {Variant(code)});
    for (; !lignes.NoMatch() && memeCode(lignes, code); lignes.MoveNext()) {
        LigneDocument l;
        LitLigneDocument(lignes, l);
        if (l.Type != QLatin1String("T") || l.NivTr != 1 || l.Variante)
            continue;
        const double q = quantite(l);
        t.TotalDeb += R(q * l.Deb, dec);
        t.TotalPR += R(q * l.Pr, dec);
        t.TotalPv += R(q * l.Pv, dec);
        t.TotalPvEuro += R(q * l.PvEuro, dec);
        t.TotalHT += R(q * l.PvNet, dec);
        t.TotalHTEuro += R(q * l.PvNetEuro, dec);
    }
    for (double *v : {&t.TotalDeb, &t.TotalPR, &t.TotalPv, &t.TotalPvEuro, &t.TotalHT,
                      &t.TotalHTEuro, &t.VarianteTTC, &t.VarianteTTCEuro})
        *v = R(*v, dec);
    for (size_t i = 0; i < t.HT.size(); ++i) {
        t.HT[i] = R(t.HT[i], dec);
        t.HTEuro[i] = R(t.HTEuro[i], dec);
    }
    AjusteArrondis(t.TotalHT, t.HT, dec);
    AjusteArrondis(t.TotalHTEuro, t.HTEuro, dec);
}

bool RecalculeTotauxDocument(EtatServeur &etat, const Societe &societe, TotauxDocument &totaux,
                             const QString &type, const QString &code, double coef,
                             const Variant &sansEcriture, const Variant &avancement,
                             const Variant &tvaForcee)
{
    const bool facture = type == QLatin1String("FACCLI");
    if (!facture && type != QLatin1String("DEVCLI"))
        return false;
    const QString nom = facture ? QStringLiteral("Facture") : QStringLiteral("Devis");

    std::unique_ptr<dao::Recordset> entete;
    std::unique_ptr<dao::Recordset> lignes;
    std::unique_ptr<dao::Recordset> postes;
    {
        TraitementEnCours traitement(etat);
        entete = OuvreTableDocument(etat, societe, nom, QStringLiteral("Code"));
        lignes = OuvreTableDocument(etat, societe, nom + QStringLiteral("Ligne"),
                                    QStringLiteral("CodeNumLig"));
        postes = OuvreTableDocument(etat, societe, nom + QStringLiteral("Poste"),
                                    QStringLiteral("CodeNumLig"));
    }
    const auto ferme = [&] {
        framework::FermeTable(postes);
        framework::FermeTable(lignes);
        framework::FermeTable(entete);
    };
    if (!ChercheServeur(etat, entete.get(), QStringLiteral("="), {Variant(code)})) {
        ferme();
        return false;
    }

    const bool forcee = tvaForcee.isEmpty()
                            ? reel(*entete, "TotalTva") != reel(*entete, "TvaReelle")
                            : vrai(tvaForcee);
    const bool euro = runtime::CBool(entete->Fields("CalculEuro").Value());
    CalculeLignesEuro(societe, totaux, *entete, *lignes, code, avancement);
    const double revision = (coef - 1) * 100;

    Totaux t(etat, societe, totaux, *entete, *postes, code, euro);
    {
        TraitementEnCours traitement(etat);
        if (facture)
            t.facturePrecedente();
        t.litPostes();
        t.appliquePostesEtTva(forcee);
    }
    // Balance, header and footer items: all of them or none.
    if (!vrai(sansEcriture))
        EnTransaction(etat, [&] { t.ecrit(facture, revision); });
    ferme();
    return true;
}

void MajSoldeTiers(EtatServeur &etat, const Societe &societe, const QString &genre,
                   const QString &code, double variation, bool euro, dao::Recordset *tiers)
{
    const bool client = genre == QLatin1String("C");
    std::unique_ptr<dao::Recordset> propre;
    if (!tiers) {
        propre = OuvreTableDocument(
            etat, societe, client ? QStringLiteral("Client") : QStringLiteral("Fournisseur"),
            QStringLiteral("Code"));
        tiers = propre.get();
    }
    tiers->SetIndex(QStringLiteral("Code"));
    if (ChercheServeur(etat, tiers, QStringLiteral("="), {Variant(code)})) {
        const double solde = runtime::CDbl(framework::ValeurChamp(*tiers, Variant("Solde")));
        tiers->Edit();
        const double taux = societe.Parametres.TauxEuro;
        if (euro != societe.Parametres.DossierEuro)
            variation = euro ? variation * taux : variation / taux;
        if (client) {
            const double ca = runtime::CDbl(framework::ValeurChamp(*tiers, Variant("CA")));
            tiers->Fields("Solde").SetValue(Variant(R(solde + variation, societe.DecPTot)));
            tiers->Fields("CA").SetValue(Variant(R(ca + variation, societe.DecPTot)));
            tiers->Fields("CalculEuro").SetValue(Variant(euro));
        } else {
            tiers->Fields("Solde").SetValue(Variant(solde + variation));
        }
        SauveEnregistrement(etat, *tiers);
    }
    framework::FermeTable(propre);
}

} // namespace integration_server
