#include "platform/runtime/errors.h"

#include <map>

namespace runtime {

namespace {

/// One table for the language's and the database engine's errors, worded as the French run
/// time words them; "|" stands for the object that the caller names.
const std::map<int, const char *> &descriptions()
{
    static const std::map<int, const char *> table = {
        // The language
        {3, "Return sans GoSub"},
        {5, "Argument ou appel de procédure incorrect"},
        {6, "Dépassement de capacité"},
        {7, "Mémoire insuffisante"},
        {9, "L'indice n'appartient pas à la sélection"},
        {10, "Ce tableau est fixe ou temporairement verrouillé"},
        {11, "Division par zéro"},
        {13, "Type incompatible"},
        {14, "Espace de chaîne insuffisant"},
        {16, "Expression trop complexe"},
        {17, "Impossible d'exécuter l'opération requise"},
        {18, "Interruption par l'utilisateur"},
        {20, "Reprise sans erreur"},
        {28, "Espace pile insuffisant"},
        {35, "Sub ou Function non définie"},
        {48, "Erreur de chargement de la DLL"},
        {49, "Convention d'appel de DLL incorrecte"},
        {51, "Erreur interne"},
        {52, "Nom ou numéro de fichier incorrect"},
        {53, "Fichier introuvable"},
        {54, "Mode d'accès au fichier incorrect"},
        {55, "Fichier déjà ouvert"},
        {57, "Erreur d'entrée/sortie sur périphérique"},
        {58, "Ce fichier existe déjà"},
        {59, "Longueur d'enregistrement incorrecte"},
        {61, "Disque plein"},
        {62, "L'entrée dépasse la fin de fichier"},
        {63, "Numéro d'enregistrement incorrect"},
        {67, "Trop de fichiers"},
        {68, "Périphérique non disponible"},
        {70, "Permission refusée"},
        {71, "Disque non prêt"},
        {74, "Impossible de renommer avec un lecteur différent"},
        {75, "Erreur d'accès au chemin/fichier"},
        {76, "Chemin d'accès introuvable"},
        {91, "Variable objet ou variable de bloc With non définie"},
        {92, "Boucle For non initialisée"},
        {93, "Format de chaîne incorrect"},
        {94, "Utilisation incorrecte de Null"},
        {321, "Format de fichier incorrect"},
        {340, "L'élément '|' du groupe de contrôles n'existe pas"},
        {360, "L'objet est déjà chargé"},
        {364, "L'objet a été déchargé"},
        {380, "Valeur de propriété incorrecte"},
        {381, "Index de tableau de propriétés incorrect"},
        {400, "Feuille déjà affichée ; affichage modal impossible"},
        {457, "Cette clé est déjà associée à un élément de cette collection"},
        {401,
         "Impossible d'afficher une feuille non modale lorsqu'une feuille modale est affichée"},
        {402, "La feuille modale de premier plan doit d'abord être fermée ou masquée"},
        {424, "Objet requis"},
        {429, "Un composant ActiveX ne peut pas créer d'objet"},
        {438, "Propriété ou méthode non gérée par cet objet"},
        {440, "Erreur Automation"},
        {445, "Action non gérée par l'objet"},
        {449, "Argument non facultatif"},
        {450, "Nombre d'arguments incorrect ou affectation de propriété incorrecte"},

        // The database engine
        {3001, "Argument non valide."},
        {3005, "'|' n'est pas un nom de base de données correct."},
        {3010, "La table '|' existe déjà."},
        {3011, "Le moteur de base de données Microsoft Jet n'a pas pu trouver l'objet '|'. "
               "Assurez-vous que l'objet existe et que vous avez correctement saisi son nom et "
               "le chemin d'accès."},
        {3012, "L'objet '|' existe déjà."},
        {3015, "'|' n'est pas un index de cette table."},
        {3019, "Opération non valide sans index en cours."},
        {3020, "Update ou CancelUpdate sans AddNew ou Edit."},
        {3021, "Aucun enregistrement en cours."},
        {3022, "Les modifications apportées à la table n'ont pas été effectuées correctement car "
               "elles créeraient des doublons dans l'index, clé primaire ou relation. Modifiez "
               "les données dans le ou les champs qui contiennent des données en double, "
               "supprimez l'index, ou redéfinissez-le pour permettre les entrées en double et "
               "réessayez."},
        {3024, "Fichier '|' introuvable."},
        {3026, "Espace disque insuffisant pour enregistrer dans '|'."},
        {3027, "Mise à jour impossible. La base de données ou l'objet est en lecture seule."},
        {3034, "Vous avez essayé de valider ou d'annuler une transaction sans l'avoir "
               "préalablement commencée."},
        {3044, "'|' n'est pas un chemin d'accès correct. Assurez-vous que le chemin d'accès est "
               "correctement orthographié et que vous êtes connecté au serveur sur lequel le "
               "fichier se trouve."},
        {3043, "Erreur de disque ou de réseau sur '|'."},
        {3046, "Enregistrement impossible ; actuellement verrouillé par un autre utilisateur."},
        {3049, "Impossible d'ouvrir la base de données '|'. Elle n'est peut-être pas une base de "
               "données reconnue par votre application ou le fichier est peut-être endommagé."},
        {3051, "Le moteur de base de données Microsoft Jet ne peut pas ouvrir le fichier '|'. Il "
               "est déjà ouvert en mode exclusif par un autre utilisateur ou vous devez avoir "
               "l'autorisation de visualiser ses données."},
        {3058, "L'index ou la clé primaire ne peut pas contenir une valeur Null."},
        {3061, "Trop peu de paramètres. | attendu."},
        {3065, "Impossible d'exécuter une requête Sélection."},
        {3070, "Le moteur de base de données Microsoft Jet ne reconnaît pas '|' en tant que nom "
               "de champ ou expression correct."},
        {3075, "Erreur de syntaxe (opérateur absent) dans l'expression '|'."},
        {3078, "Le moteur de base de données Microsoft Jet ne peut pas trouver la table ou la "
               "requête source '|'. Assurez-vous qu'elle existe et qu'elle est correctement "
               "orthographiée."},
        {3085, "Fonction '|' non définie dans l'expression."},
        {3125, "'|' n'est pas un nom correct. Assurez-vous qu'il ne contient pas de caractères ou "
               "de ponctuation non valides et qu'il n'est pas trop long."},
        {3127, "L'instruction INSERT INTO contient le nom de champ inconnu '|'. Assurez-vous que "
               "vous avez saisi le nom correctement, et recommencez l'opération."},
        {3129, "Instruction SQL non valide ; 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT' ou "
               "'UPDATE' attendu."},
        {3131, "Erreur de syntaxe dans la clause FROM."},
        {3134, "Erreur de syntaxe dans l'instruction INSERT INTO."},
        {3141, "L'instruction SELECT inclut un mot réservé ou un nom d'argument mal orthographié "
               "ou manquant, ou la ponctuation est incorrecte."},
        {3142, "Caractères trouvés après la fin de l'instruction SQL."},
        {3144, "Erreur de syntaxe dans l'instruction UPDATE."},
        {3158, "Impossible d'enregistrer l'enregistrement ; actuellement verrouillé par un autre "
               "utilisateur."},
        {3159, "Signet non valide."},
        {3163, "Le champ est trop petit pour accepter la quantité de données que vous avez tenté "
               "d'ajouter. Essayez d'insérer ou de coller moins de données."},
        {3164, "Impossible de mettre à jour le champ."},
        {3167, "L'enregistrement est supprimé."},
        {3186, "Enregistrement impossible ; actuellement verrouillé par un autre utilisateur."},
        {3187, "Lecture impossible ; actuellement verrouillé par un autre utilisateur."},
        {3188, "Mise à jour impossible ; actuellement verrouillé par une autre session sur cet "
               "ordinateur."},
        {3189, "La table '|' est verrouillée en mode exclusif par un autre utilisateur."},
        {3191, "Impossible de définir le champ '|' plus d'une fois."},
        {3197, "Le moteur de base de données Microsoft Jet a arrêté le processus parce que vous "
               "et un autre utilisateur tentez de modifier les mêmes données au même moment."},
        {3202, "Enregistrement impossible ; actuellement verrouillé par un autre utilisateur."},
        {3204, "La base de données existe déjà."},
        {3211, "Le moteur de base de données n'a pas pu verrouiller la table '|' car elle est "
               "déjà utilisée par une autre personne ou un autre processus."},
        {3212, "Impossible de verrouiller la table '|' ; actuellement utilisée par un autre "
               "utilisateur."},
        {3218, "Mise à jour impossible ; actuellement verrouillé."},
        {3219, "Opération non valide."},
        {3251, "Opération non gérée pour ce type d'objet."},
        {3259, "Type de données de champ non valide."},
        {3260, "Mise à jour impossible ; actuellement verrouillé par un autre utilisateur."},
        {3261, "La table '|' est verrouillée en mode exclusif par un autre utilisateur."},
        {3262, "Impossible de verrouiller la table '|' ; actuellement utilisée par un autre "
               "utilisateur."},
        {3263, "Objet de base de données non valide."},
        {3264, "Aucun champ défini ; impossible d'ajouter l'objet TableDef ou Index."},
        {3265, "Élément non trouvé dans cette collection."},
        {3270, "Propriété non trouvée."},
        {3314, "Le champ '|' ne peut pas contenir de valeur Null car sa propriété Required a la "
               "valeur True. Entrez une valeur dans ce champ."},
        {3315, "Le champ '|' ne peut pas être une chaîne de longueur nulle."},
        {3343, "Format de base de données '|' non reconnu."},
        {3349, "Dépassement de capacité du champ numérique."},
        {3367, "Ajout impossible. Un objet portant ce nom existe déjà dans la collection."},
        {3420, "Objet non valide ou n'est plus défini."},
        {3421, "Erreur de conversion du type de données."},
    };
    return table;
}

} // namespace

Error::Error(int number, QString description)
    : number_(number), description_(std::move(description)),
      what_(QString("%1: %2").arg(number).arg(description_).toStdString())
{
}

QString ErrorDescription(int number)
{
    const auto it = descriptions().find(number);
    return it == descriptions().end() ? QString() : QString::fromUtf8(it->second);
}

void Raise(int number, const QString &detail)
{
    QString text = ErrorDescription(number);
    if (text.isEmpty())
        text = QStringLiteral("Erreur définie par l'application ou par l'objet");
    if (text.contains(QLatin1Char('|')))
        text.replace(QLatin1Char('|'), detail);
    throw Error(number, text);
}

void ErrObject::Set(int number, const QString &description)
{
    Number = number;
    Description = description.isEmpty() ? ErrorDescription(number) : description;
}

ErrObject &Err()
{
    static ErrObject current;
    return current;
}

} // namespace runtime
