#include "workbench/edition_tables.h"

#include <algorithm>

namespace workbench {

namespace {

const QString Plenar9 = QStringLiteral("Tecmora Plenar V9.xx");
const QString Vantor9 = QStringLiteral("Tecmora Vantor V9.xx");
const QString Solane9 = QStringLiteral("Tecmora Edition Solane V9.xx");

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const std::vector<EditionOrigine> &EditionsOrigine()
{
    static const std::vector<EditionOrigine> rows = {
        {"-", "Edifex DOS", 0, 0, "", 0, 0, ""},
        {"-", "Edifex Windows", 0, 0, "", 0, 0, ""},
        {"B", "Tecmora FORTEMAN V1.xx", 2, 2, "Fortem.mdb", 0, 20000, "C:\\ORVELLO\\TecmoFort\\"},
        {"C", "Tecmora QOR V1.xx", 3, 3, "Tecmo.mdb", 0, 20000, "C:\\ORVELLO\\Tecmora\\"},
        {"D", "Tecmora FORTEMAN V2.xx", 5, 2, "Fortem.mdb", 20000, 40000, "C:\\ORVELLO\\TecmoFort\\"},
        {"E", "Tecmora QOR V2.xx", 4, 3, "Tecmo.mdb", 20000, 40000, "C:\\ORVELLO\\Tecmor2\\"},
        {"A", "Tecmora SOLANE V1.xx", 9, 1, "TecmoSol.mdb", 10000, 20000, "C:\\ORVELLO\\TecmoSol\\"},
        {"F", "Tecmora FORTEMAN V4.xx", 8, 2, "Fortem.mdb", 40000, 50000, "C:\\ORVELLO\\TecmoFort4\\"},
        {"G", "Tecmora QOR V4.xx", 7, 3, "Tecmo.mdb", 40000, 50000, "C:\\ORVELLO\\Tecmor4\\"},
        {"H", "Tecmora FORTEMAN V5.xx", 10, 2, "Fortem.mdb", 50000, 60000, "C:\\ORVELLO\\TecmoFort5"},
        {"I", "Tecmora QOR V5.xx", 11, 3, "Tecmo.mdb", 50000, 60000, "C:\\ORVELLO\\Tecmor5"},
        {"J", "Tecmora SOLANE V6.xx", 16, 1, "TecmoSol.mdb", 60000, 70000, "C:\\ORVELLO\\TecmoSol6"},
        {"K", "Tecmora FORTEMAN V6.xx", 12, 2, "Fortem.mdb", 60000, 70000, "C:\\ORVELLO\\TecmoFort6"},
        {"L", "Tecmora QOR V6.xx", 13, 3, "Tecmo.mdb", 60000, 70000, "C:\\ORVELLO\\Tecmor6"},
        {"M", "Tecmora SOLANE V7.xx", 17, 1, "TecmoSol.mdb", 70000, 80000, "C:\\ORVELLO\\TecmoSol7"},
        {"N", "Tecmora FORTEMAN V7.xx", 14, 2, "Fortem.mdb", 70000, 80000, "C:\\ORVELLO\\TecmoFort7"},
        {"O", "Tecmora QOR V7.xx", 15, 3, "Tecmo.mdb", 70000, 80000, "C:\\ORVELLO\\Tecmor7"},
        {"P", "Tecmora Edition Solane V8.xx", 18, 1, "TecmoSol.mdb", 80000, 90000, "C:\\ORVELLO\\TecmoSol8"},
        {"Q", "Tecmora Plenar V8.xx", 19, 2, "Fortem.mdb", 80000, 90000, "C:\\ORVELLO\\TecmoFort8"},
        {"R", "Tecmora Vantor V8.xx", 20, 3, "Tecmo.mdb", 80000, 90000, "C:\\ORVELLO\\Tecmor8"},
        {"S", "Tecmora Edition Solane V9.xx", 21, 1, "TecmoSol.mdb", 90000, 100000, "C:\\ORVELLO\\TecmoSol9"},
        {"T", "Tecmora Plenar V9.xx", 22, 2, "Fortem.mdb", 90000, 100000, "C:\\ORVELLO\\TecmoFort9"},
    };
    return rows;
}

const std::vector<EditionDestination> &EditionsDestination()
{
    static const std::vector<EditionDestination> rows = {
        {"A", Solane9, 21, "TecmoSol.dat", "C:\\ORVELLO\\TecmoSol9\\"},
        {"B", Plenar9, 22, "Fortem.dat", "C:\\ORVELLO\\TecmoFort9\\"},
        {"C", Vantor9, 23, "Tecmo.dat", "C:\\ORVELLO\\Tecmor9\\"},
    };
    return rows;
}

std::vector<LigneCorresp> TableOrigine()
{
    std::vector<LigneCorresp> t;
    for (const EditionOrigine &e : EditionsOrigine())
        t.push_back({e.Lettre, e.Libelle});
    return t;
}

std::vector<LigneCorresp> TableDestination()
{
    std::vector<LigneCorresp> t;
    for (const EditionDestination &e : EditionsDestination())
        t.push_back({e.Lettre, e.Libelle});
    return t;
}

QString LettreDuLibelle(const std::vector<LigneCorresp> &table, const QString &libelle)
{
    for (const LigneCorresp &l : table)
        if (same(l.Libelle, libelle))
            return l.Lettre;
    return QString();
}

QString LibelleDeLaLettre(const std::vector<LigneCorresp> &table, const QString &lettre)
{
    for (const LigneCorresp &l : table)
        if (same(l.Lettre, lettre))
            return l.Libelle;
    return QString();
}

std::optional<EditionOrigine> EditionOrigineDuLibelle(const QString &libelle)
{
    for (const EditionOrigine &e : EditionsOrigine())
        if (e.Code != 0 && same(e.Libelle, libelle))
            return e;
    return std::nullopt;
}

std::optional<EditionDestination> EditionDestinationDuLibelle(const QString &libelle)
{
    for (const EditionDestination &e : EditionsDestination())
        if (same(e.Libelle, libelle))
            return e;
    return std::nullopt;
}

std::optional<ChoixDestinations> DestinationsOffertes(const QString &libelleOrigine)
{
    const auto e = EditionOrigineDuLibelle(libelleOrigine);
    if (!e)
        return std::nullopt;
    QStringList labels;
    bool fin = false;
    if (e->Code == 9 || (e->Famille == 2 && e->Code != 22)) {
        labels = {Plenar9, Vantor9};
        fin = true;
    } else if (e->Famille == 3 || e->Code == 22) {
        labels = {Vantor9};
    } else if (e->Code == 16 || e->Code == 17 || e->Code == 18) {
        labels = {Solane9, Plenar9, Vantor9};
        fin = true;
    } else if (e->Code == 21) {
        labels = {Plenar9, Vantor9};
    } else {
        return std::nullopt;
    }
    ChoixDestinations c;
    c.finListe = fin;
    const QString letters = QStringLiteral("ABC");
    for (int i = 0; i < labels.size(); ++i) {
        c.items << QStringLiteral("&%1 - %2").arg(letters[i]).arg(labels[i]);
        c.table.push_back({QString(letters[i]), labels[i]});
    }
    return c;
}

QString ListeOrigine()
{
    std::vector<EditionOrigine> choosable;
    for (const EditionOrigine &e : EditionsOrigine())
        if (e.Lettre != QLatin1String("-"))
            choosable.push_back(e);
    std::sort(choosable.begin(), choosable.end(),
              [](const EditionOrigine &a, const EditionOrigine &b) { return a.Lettre < b.Lettre; });
    QStringList items;
    for (const EditionOrigine &e : choosable)
        items << QStringLiteral("&%1 - %2").arg(e.Lettre.toLower(), e.Libelle);
    return items.join(QLatin1Char(';'));
}

QString DossierOrigineParDefaut(const QString &libelleOrigine)
{
    const auto e = EditionOrigineDuLibelle(libelleOrigine);
    if (!e)
        return QString();
    // Every default of the saved-choice table ends with "\", unlike some of the list's own.
    return e->DossierDefaut.endsWith(QLatin1Char('\\')) ? e->DossierDefaut
                                                        : e->DossierDefaut + QLatin1Char('\\');
}

QString DossierDestinationParDefaut(const QString &libelleDestination)
{
    const auto e = EditionDestinationDuLibelle(libelleDestination);
    return e ? e->DossierDefaut : QString();
}

} // namespace workbench
