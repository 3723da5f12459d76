#include "integration_server/rights.h"

namespace integration_server
{

TachesObjet::TachesObjet(std::shared_ptr<Poste> poste) : poste_(std::move(poste)) {}

TachesObjet::~TachesObjet()
{
    for (const QByteArray &entree : std::as_const(entrees_))
        poste_->RetireEntree(entree);
}

void TachesObjet::avis(const char *contexte) const
{
    const ParametresPostes &parametres = poste_->parametres();
    if (parametres.AfficheAvis)
        parametres.AfficheAvis(parametres.TitreApplication + QLatin1String(contexte));
}

void TachesObjet::InitDroits(std::optional<int> niveau)
{
    const int valeur = niveau.value_or(3);
    if (valeur < 0 || valeur > 255) { // does not fit the level's byte
        avis(" - Droits (DD)");
        return;
    }
    droits_.Niveau = static_cast<quint8>(valeur);
    droits_.Tableau[1].Actif = true;
    droits_.Tableau[2].Actif = true;
    for (QStringList &collection : droits_.Collections)
        collection.clear();
}

void TachesObjet::InitDroitsGrp()
{
    InitDroits();
    droits_.ListeConflitsTache56 = {QStringLiteral("56"), QString(), QString(), QString(),
                                    QString()};
}

void TachesObjet::EffaceDroits()
{
    droits_.Tableau = {};
    for (QStringList &collection : droits_.Collections)
        collection.clear();
}

bool TachesObjet::AjouteTache(const QString &codeSociete, int n, QString &derniereErreur,
                              const QString &conflits)
{
    QString tache = QString::number(n);
    if (n > 0 && n < int(droits_.Tableau.size()) && droits_.Tableau[n].Exclusif)
        tache.prepend(QStringLiteral("X "));
    retireEnSuspens();
    const Reservation reservation =
        poste_->ReserveTache(codeSociete, tache, conflits, derniereErreur);
    switch (reservation.etat) {
    case Reservation::Etat::Accordee: entrees_.append(reservation.entree); return true;
    case Reservation::Etat::Conflit: {
        const QString texte = TexteTacheOccupee(reservation.entree);
        if (!texte.isEmpty())
            derniereErreur = texte;
        return false;
    }
    case Reservation::Etat::Erreur: break;
    }
    avis(" - Droits (AT)");
    return false;
}

QString TachesObjet::AjouteTacheParametres(const QString &codeSociete, int n,
                                           const QString &parametre, const QStringList &valeurs,
                                           QString &derniereErreur)
{
    const QString tache = QString::number(n) + QLatin1Char('=') + parametre;
    QString conflits = tache;
    for (const QString &valeur : valeurs)
        conflits += QLatin1Char('\t') + valeur + QLatin1Char('=') + parametre;
    retireEnSuspens();
    const Reservation reservation =
        poste_->ReserveTache(codeSociete, tache, conflits, derniereErreur);
    switch (reservation.etat) {
    case Reservation::Etat::Accordee: entrees_.append(reservation.entree); return {};
    case Reservation::Etat::Conflit: return TexteTacheOccupee(reservation.entree, true);
    case Reservation::Etat::Erreur: break;
    }
    avis(" - Droits (ATP)");
    return derniereErreur;
}

void TachesObjet::FinTacheCode(const QString &codeSociete, int n, const QString &parametre)
{
    retire(poste_->EntreeDe(codeSociete, QString::number(n) + QLatin1Char('=') + parametre));
}

void TachesObjet::FinTache(const QString &codeSociete, int n)
{
    QString tache = QString::number(n);
    if (n > 0 && n < int(droits_.Tableau.size()) && droits_.Tableau[n].Exclusif)
        tache.prepend(QStringLiteral("X "));
    retire(poste_->EntreeDe(codeSociete, tache));
}

void TachesObjet::retire(const QByteArray &entree)
{
    // Identical entries of other objects on this station are theirs to end.
    if (!entrees_.contains(entree))
        return;
    if (poste_->RetireEntree(entree)) {
        entrees_.removeOne(entree);
        finsEnSuspens_.removeOne(entree);
    } else if (!finsEnSuspens_.contains(entree)) {
        finsEnSuspens_.append(entree);
    }
}

void TachesObjet::retireEnSuspens()
{
    const QList<QByteArray> fins = finsEnSuspens_;
    for (const QByteArray &entree : fins)
        retire(entree);
}

QString TachesObjet::TexteTacheOccupee(const QByteArray &entree, bool /*separe*/) const
{
    // The text names where the work is, not which task it is.
    const EntreeTache parts = poste_->DecodeEntreeTache(entree);
    QString texte = QStringLiteral("Traitement non autorisé pour l'instant.@@Travail en cours ");
    if (parts.Utilisateur == poste_->LitUtilisateurPoste(poste_->LettrePoste()))
        texte += QStringLiteral("sur votre poste.");
    else if (!parts.Utilisateur.isEmpty())
        texte += QStringLiteral("sur le poste '") + parts.Utilisateur + QStringLiteral("'.");
    else
        texte += QStringLiteral("sur un autre poste.");
    return texte;
}

} // namespace integration_server
