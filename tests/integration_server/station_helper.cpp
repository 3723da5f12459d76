// A station in a process of its own: takes a slot, claims the tasks given, prints its letter and
// "ready", then keeps everything until its standard input ends or it is killed.
//
//   station_helper <data folder> <company> [-1 | <n>=<parameter>]...

#include "integration_server/rights.h"

#include <iostream>
#include <string>

using namespace integration_server;

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: station_helper <data folder> <company> [task]...\n";
        return 2;
    }
    ParametresPostes parametres;
    parametres.RepDonnees = QString::fromLocal8Bit(argv[1]);
    const QString societe = QString::fromLocal8Bit(argv[2]);
    QString erreur;
    TachesObjet objet(Poste::PosteDuProcessus(parametres, erreur));
    std::cout << qPrintable(objet.poste().LettrePoste()) << std::endl;
    for (int i = 3; i < argc; ++i) {
        const QString tache = QString::fromLocal8Bit(argv[i]);
        const qsizetype egal = tache.indexOf(QLatin1Char('='));
        bool accordee;
        if (egal < 0)
            accordee = objet.AjouteTache(societe, tache.toInt(), erreur);
        else
            accordee = objet
                           .AjouteTacheParametres(societe, tache.left(egal).toInt(),
                                                  tache.mid(egal + 1), {}, erreur)
                           .isEmpty();
        if (!accordee)
            std::cout << "refused " << qPrintable(tache) << std::endl;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    return 0;
}
