#include "server_fixture.h"

#include "integration_server/configuration.h"
#include "platform/ini/private_profile.h"

#include <QDir>
#include <QFile>

using namespace integration_server;
using namespace server_test;

namespace
{

QString readIni(const QString &file, const QString &section, const QString &key)
{
    QString out;
    ini::GetPrivateProfileString(section, key, QStringLiteral("<absent>"), out, 500, file);
    return out;
}

void writeIni(const QString &file, const QString &section, const QString &key, const QString &v)
{
    ini::WritePrivateProfileString(section, key, v, file);
}

TEST(DossierLigneCommande, TakesTheFolderOfTheFirstSwitchAsGiven)
{
    struct Case {
        QStringList arguments;
        std::optional<QString> folder;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"/UT:marie"}, std::nullopt},
        {{"/CH:/srv/Données/Kbr"}, "/srv/Données/Kbr"},
        {{"/ch:/srv/data", "/UT:marie"}, "/srv/data"},
        {{"/UT:marie", "/CH:/srv/Mixte Case/"}, "/srv/Mixte Case/"},
        {{"/CH: /srv/data"}, " /srv/data"},
        {{"/CH:"}, std::nullopt},
        {{"/CH:/a", "/CH:/b"}, "/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(DossierLigneCommande(c.arguments), c.folder);
    }
}

TEST(UtilisateurLigneCommande, TakesTheUserAsGiven)
{
    struct Case {
        QStringList arguments;
        QString user;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"/CH:/srv/data"}, ""},
        {{"/UT:Marie"}, "Marie"},
        {{"/CH:/srv/data", "/ut:marie dupont"}, "marie dupont"},
        {{"/UT:"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(UtilisateurLigneCommande(c.arguments), c.user);
    }
}

TEST(SwitchAutomation, IsOneArgumentOfItsOwn)
{
    EXPECT_TRUE(SwitchAutomation({"/Automation"}));
    EXPECT_TRUE(SwitchAutomation({"/AUTOMATION"}));
    EXPECT_FALSE(SwitchAutomation({"/CH:/Automation"}));
    EXPECT_FALSE(SwitchAutomation({}));
}

class OrvInitTest : public ServerTest
{
protected:
    QString projetIni() const { return programFolder() + "PROJET.INI"; }
};

TEST_F(OrvInitTest, SettlesTheDataFolderFromTheCommandLineOrProjetIni)
{
    const QString missing = folder.file("Absent");
    struct Case {
        const char *name;
        QStringList arguments;
        QString projetNom; // empty: no PROJET.INI
        QString folder;    // expected RepDonnees
    };
    const std::vector<Case> cases = {
        {"command line", {"/CH:" + dataFolder().chopped(1), "/UT:marie"}, "", dataFolder()},
        {"command line before PROJET.INI", {"/CH:" + dataFolder()}, missing, dataFolder()},
        {"PROJET.INI", {}, dataFolder().chopped(1), dataFolder()},
        {"neither", {}, "", programFolder()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(projetIni());
        if (!c.projetNom.isEmpty())
            writeIni(projetIni(), "Chemin", "Nom", c.projetNom);
        etat.Arguments = c.arguments;
        ASSERT_TRUE(OrvInit(etat));
        EXPECT_EQ(etat.RepDonnees, c.folder);
        EXPECT_EQ(etat.FichierIni, c.folder + "Fortem.ini");
        EXPECT_EQ(readIni(projetIni(), "Chemin", "Nom"), c.folder);
        EXPECT_EQ(etat.CodePoste, "01");
        EXPECT_FALSE(etat.InitEchouee);
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(etat.FichierAide, programFolder() + "Fortem.hlp");
}

TEST_F(OrvInitTest, AMissingFolderFailsNamingItsSource)
{
    const QString missing = folder.file("Absent");
    struct Case {
        const char *name;
        QStringList arguments;
        QString projetNom;
        QString text;
    };
    const std::vector<Case> cases = {
        {"command line",
         {"/CH:" + missing},
         "",
         "Le répertoire " + missing +
             "/\rindiqué sur la ligne de commande n'est pas "
             "correct.\rVeuillez le modifier."},
        {"blank after the switch",
         {"/CH: " + dataFolder()},
         "",
         "Le répertoire  " + dataFolder() +
             "\rindiqué sur la ligne de commande n'est pas "
             "correct.\rVeuillez le modifier."},
        {"PROJET.INI",
         {},
         missing,
         "Le répertoire " + missing + "/\rindiqué dans le fichier " + projetIni() +
             "\rSection Chemin, entrée Nom n'est pas correct.\rVeuillez le modifier."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(projetIni());
        if (!c.projetNom.isEmpty())
            writeIni(projetIni(), "Chemin", "Nom", c.projetNom);
        shown.clear();
        etat.InitEchouee = false;
        etat.Arguments = c.arguments;
        EXPECT_FALSE(OrvInit(etat));
        EXPECT_TRUE(etat.InitEchouee);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].title, "Client/Serveur");
    }
    EXPECT_FALSE(QDir(missing).exists());
}

TEST_F(OrvInitTest, WritesTheIsamDefaultsAndReadsThePause)
{
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QString>> before; // [ISAM] keys present
        QString lockRetry, commitLockRetry, pause;
        float pauseVerrou;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "1", "1", "2", 2.0f},
        {"kept",
         {{"LockRetry", "3"}, {"CommitLockRetry", "4"}, {"Pause", "5"}},
         "3",
         "4",
         "5",
         5.0f},
        {"decimal comma", {{"Pause", "0,5"}}, "1", "1", "0,5", 0.5f},
        {"not a number", {{"Pause", "vite"}}, "1", "1", "vite", 0.0f},
    };
    const QString ini = dataFolder() + "Fortem.ini";
    etat.Arguments = {"/CH:" + dataFolder()};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ini);
        for (const auto &[key, value] : c.before)
            writeIni(ini, "ISAM", key, value);
        ASSERT_TRUE(OrvInit(etat));
        EXPECT_EQ(readIni(ini, "ISAM", "LockRetry"), c.lockRetry);
        EXPECT_EQ(readIni(ini, "ISAM", "CommitLockRetry"), c.commitLockRetry);
        EXPECT_EQ(readIni(ini, "ISAM", "Pause"), c.pause);
        EXPECT_FLOAT_EQ(etat.PauseVerrou, c.pauseVerrou);
    }
}

TEST_F(OrvInitTest, SecondInstanceIsRefusedUnlessStartedByAutomation)
{
    etat.AutreInstanceActive = [] { return true; };
    EXPECT_FALSE(OrvInit(etat));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Application encore active !\rVous ne pouvez pas charger deux "
                             "applications sur le même poste.");
    EXPECT_EQ(shown[0].title, "Kbrfort");
    EXPECT_TRUE(etat.InitEchouee);
    EXPECT_FALSE(QFile::exists(projetIni())); // nothing further ran

    etat.ParAutomation = true;
    EXPECT_TRUE(OrvInit(etat));
}

TEST_F(OrvInitTest, KeepsTheStationUserAndLeavesNoFileOfTheShareTest)
{
    etat.Arguments = {"/CH:" + dataFolder(), "/UT:Marie"};
    ASSERT_TRUE(OrvInit(etat));
    EXPECT_EQ(etat.UtilisateurPoste, "Marie");
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList({"Fortem.ini"}));
    EXPECT_EQ(etat.LargeurCode, 8);
    etat.LargeurCode = 0;
    ASSERT_TRUE(OrvInit(etat));
    EXPECT_EQ(etat.LargeurCode, 2);
}

TEST_F(ServerTest, TestPartageLocksAByteInTheFolderAndCleansUp)
{
    EXPECT_EQ(TestPartage(dataFolder()), 0);
    EXPECT_TRUE(QDir(dataFolder()).isEmpty());
    EXPECT_EQ(TestPartage(folder.file("Absent/")), 0); // no file, nothing to say
}

TEST_F(ServerTest, ValeurEuroReplacesTheOldRateAndRefusesNonPositiveOnes)
{
    etat.FichierIni = dataFolder() + "Fortem.ini";
    struct Case {
        const char *stored; // nullptr: key missing
        double rate;
        QString after;
    };
    const std::vector<Case> cases = {
        {nullptr, 6.55957, "6,55957"},
        {"", 6.55957, "6,55957"},
        {"6,475", 6.55957, "6,55957"},
        {" 6,475 ", 6.55957, "6,55957"},
        {"6,55957", 6.55957, "6,55957"},
        {"1", 1, "1"},
        {"7.5", 7.5, "7.5"},
        {"0", 1, "0"},
        {"-2", 1, "-2"},
        {"euro", 1, "euro"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        QFile::remove(etat.FichierIni);
        if (c.stored)
            writeIni(etat.FichierIni, "Devises", "Valeur Euro", c.stored);
        EXPECT_DOUBLE_EQ(ValeurEuro(etat), c.rate);
        EXPECT_EQ(readIni(etat.FichierIni, "Devises", "Valeur Euro"), c.after);
    }
}

TEST_F(ServerTest, DefinitMonnaieSetsTheLetterAndTheRate)
{
    etat.FichierIni = dataFolder() + "Fortem.ini";
    writeIni(etat.FichierIni, "Devises", "Valeur Euro", "6,55957");
    DefinitMonnaie(etat, true);
    EXPECT_EQ(etat.CodeMonnaie, "E");
    EXPECT_DOUBLE_EQ(etat.TauxEuro, 6.55957);
    DefinitMonnaie(etat, false);
    EXPECT_EQ(etat.CodeMonnaie, "F");
}

TEST_F(ServerTest, IniWrappersReadAndWriteTheirFiles)
{
    etat.FichierIni = dataFolder() + "Fortem.ini";
    EcritIniPrincipal(etat, "Réseau", "01", QStringLiteral("MARIE"));
    EXPECT_EQ(LitIniPrincipal(etat, "réseau", "01"), "MARIE");
    EXPECT_EQ(LitIniPrincipal(etat, "Réseau", "02"), "");
    const QString ste = dataFolder() + "Ste.ini";
    EcritIniSociete(ste, "Facture", "Dernier code", qint32(42));
    EXPECT_EQ(LitIniSociete(ste, "Facture", "Dernier code"), "42");
}

TEST(RemplaceTexte, ReplacesWithoutRegardToCaseAndScansOn)
{
    QString text = "Abc abc ABC";
    RemplaceTexte(text, "abc", "abcabc");
    EXPECT_EQ(text, "abcabc abcabc abcabc");
    text = "aaa";
    RemplaceTexte(text, "aa", "b");
    EXPECT_EQ(text, "ba");
}

} // namespace
