#include "conversions/fortem_qor/payments.h"

#include "conversions/fortem_qor/contractor_steps.h"
#include "fortem_qor_fixture.h"
#include "toolkit/missing_tables.h"

#include <functional>

namespace
{

using namespace fortem_qor_test;
using fortem_qor::CopieJournaux;
using fortem_qor::CopieLiens;
using fortem_qor::CopieReglements;

constexpr qint16 StepJournals = 10, StepLinks = 28, StepPayments = 29;

const char *const ReglementFields =
    "Numero, Journal, TypeRgl, TypeTiers, Code, Piece, TypePiece, DateR, DateE, Montant, "
    "MontantEuro, CalculEuro, MontantPointe, MontantPointeEuro, Remise, HSPlace, ModeR, "
    "Domiciliation, Libelle, Reference, Acompte, Transfert, Impaye, TypeEcart, Lien, Acp, "
    "Rembourse, CodeBanque, Guichet, CompteBanque, CleRIB";

/// The old edition's journals, links and payments, and the tables the converter creates for
/// them in the new base.
class Payments : public ContractorRun
{
protected:
    void SetUp() override
    {
        createTable(src(), "Journaux",
                    {{"Code", dao::dbText, 5, true},
                     {"Libelle", dao::dbText, 30},
                     {"Type", dao::dbText, 1},
                     {"Compte", dao::dbText, 9},
                     {"Solde", dao::dbDouble},
                     {"Note", dao::dbMemo}},
                    {{"Code", "Code", true, true}});
        createTable(src(), "Lien",
                    {{"TypeTiers", dao::dbText, 1},
                     {"Piece", dao::dbText, 8},
                     {"TypePiece", dao::dbText, 1},
                     {"NumeroEcheance", dao::dbInteger},
                     {"NumeroReglement", dao::dbLong},
                     {"Montant", dao::dbDouble},
                     {"MontantEuro", dao::dbDouble},
                     {"CalculEuro", dao::dbBoolean}});
        createReglement(src(), true);
        toolkit::CreeTableBqRemise(dst());
        toolkit::CreeTableLien(dst());
        toolkit::CreeTableReglement(dst());
    }

    /// The old payments, optionally without the bank's branch.
    static void createReglement(dao::Database &db, bool guichet)
    {
        std::vector<dao_test::FieldSpec> fields = {
            {"Numero", dao::dbLong, 0, true}, {"Journal", dao::dbText, 5},
            {"TypeRgl", dao::dbText, 1},      {"TypeTiers", dao::dbText, 1},
            {"Code", dao::dbText, 8},         {"Piece", dao::dbText, 8},
            {"TypePiece", dao::dbText, 1},    {"DateR", dao::dbDate},
            {"DateE", dao::dbDate},           {"Montant", dao::dbDouble},
            {"MontantEuro", dao::dbDouble},   {"CalculEuro", dao::dbBoolean},
            {"MontantPointe", dao::dbDouble}, {"MontantPointeEuro", dao::dbDouble},
            {"Remise", dao::dbDouble},        {"HSPlace", dao::dbText, 1},
            {"ModeR", dao::dbText, 1},        {"Domiciliation", dao::dbText, 30},
            {"Libelle", dao::dbText, 50},     {"Reference", dao::dbText, 10},
            {"Acompte", dao::dbBoolean},      {"Transfert", dao::dbBoolean},
            {"Impaye", dao::dbBoolean},       {"TypeEcart", dao::dbText, 1},
            {"Lien", dao::dbBoolean},         {"Acp", dao::dbText, 1},
            {"Rembourse", dao::dbBoolean},    {"CodeBanque", dao::dbText, 5},
            {"Guichet", dao::dbText, 5},      {"CompteBanque", dao::dbText, 11},
            {"CleRIB", dao::dbText, 2}};
        if (!guichet)
            fields.erase(fields.begin() + 28);
        createTable(db, "Reglement", fields, {{"Reglement", "Numero", true, true}});
    }

    /// One payment whose amounts are held as `calculEuro` says ("Null", "True", "False").
    void addReglement(int numero, const char *calculEuro, bool guichet = true)
    {
        QString fields = QString::fromLatin1(ReglementFields);
        QString branch = QStringLiteral("'00550', ");
        if (!guichet) {
            fields.remove(QStringLiteral("Guichet, "));
            branch.clear();
        }
        src().Execute(
            QStringLiteral("INSERT INTO Reglement (%1) VALUES (%2, 'BQ1', 'R', 'C', 'C001', "
                           "'F%2', 'F', #2009-04-30#, #2009-05-02#, 6559.57, 1000, %3, 655.96, "
                           "100, 0, 'P', 'V', 'Crédit Lyonnais', 'Règlement', 'VIR%2', False, "
                           "True, False, '', True, '', False, '30002', %4'0000157841Z', '25')")
                .arg(fields)
                .arg(numero)
                .arg(QString::fromLatin1(calculEuro))
                .arg(branch));
    }

    void addLien(int numeroReglement, const char *calculEuro)
    {
        src().Execute(QStringLiteral("INSERT INTO Lien (TypeTiers, Piece, TypePiece, "
                                     "NumeroEcheance, NumeroReglement, Montant, MontantEuro, "
                                     "CalculEuro) VALUES ('C', 'F0001', 'F', 2, %1, 6559.57, "
                                     "1000, %2)")
                          .arg(numeroReglement)
                          .arg(QString::fromLatin1(calculEuro)));
    }

    void addJournal(const QString &values)
    {
        src().Execute(
            QStringLiteral("INSERT INTO Journaux (Code, Libelle, Type, Compte, Solde, Note) "
                           "VALUES (") +
            values + QLatin1Char(')'));
    }

    static double amount(dao::Recordset &rs, const char *field)
    {
        return runtime::CDbl(rs.Fields(field).Value());
    }
};

TEST_F(Payments, JournalsBecomeRemittanceBanks)
{
    addJournal("'BQ1', 'Banque Populaire', 'T', '512100', 15230.5, 'Compte principal'");
    addJournal("'CA1', 'Caisse', 'C', '531000', 120, Null");
    addJournal("'X', Null, Null, Null, Null, Null");
    openSourceReadOnly();
    state.TabEtapes[StepJournals].NbTot = 3;

    EXPECT_TRUE(CopieJournaux(StepJournals, src(), dst(), state));
    auto rs = dst().OpenRecordset("SELECT * FROM BqRemise ORDER BY Code");
    const struct {
        const char *code, *nom, *type, *compte;
        double solde;
        const char *info;
    } expected[] = {
        {"BQ1", "Banque Populaire", "B", "512100", 15230.5, "Compte principal"},
        {"CA1", "Caisse", "C", "531000", 120, ""},
        // Empty values take the bank's defaults; a journal without a type gives none.
        {"X", "", "", "", 0, ""},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.code);
        ASSERT_FALSE(rs->EOF());
        EXPECT_EQ(rs->Fields("Code").Value(), Variant(QString::fromUtf8(e.code)));
        EXPECT_EQ(rs->Fields("Nom").Value(), Variant(QString::fromUtf8(e.nom)));
        EXPECT_EQ(rs->Fields("Type").Value(), Variant(QString::fromUtf8(e.type)));
        EXPECT_EQ(rs->Fields("Compte").Value(), Variant(QString::fromUtf8(e.compte)));
        EXPECT_EQ(amount(*rs, "Solde"), e.solde);
        EXPECT_EQ(rs->Fields("Info").Value(), Variant(QString::fromUtf8(e.info)));
        EXPECT_EQ(rs->Fields("TransCompta").Value(), Variant(true));
        rs->MoveNext();
    }
    EXPECT_EQ(state.TabEtapes[StepJournals].NbConv, 3);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Payments, AmountsHeldInEurosGoIntoTheBaseAmounts)
{
    addReglement(1, "True");
    addReglement(2, "False");
    addReglement(3, "Null");
    addLien(1, "True");
    addLien(2, "False");
    addLien(3, "Null");
    openSourceReadOnly();
    state.TabEtapes[StepLinks].NbTot = 3;
    state.TabEtapes[StepPayments].NbTot = 3;

    EXPECT_TRUE(CopieLiens(StepLinks, src(), dst(), state));
    EXPECT_TRUE(CopieReglements(StepPayments, src(), dst(), state));
    EXPECT_EQ(state.TabEtapes[StepLinks].NbConv, 3);
    EXPECT_EQ(state.TabEtapes[StepPayments].NbConv, 3);

    const struct {
        int numero;
        double montant, montantPointe;
        bool euro;
    } expected[] = {{1, 1000, 100, true}, {2, 6559.57, 655.96, false}, {3, 6559.57, 655.96, false}};
    auto liens = dst().OpenRecordset("SELECT * FROM Lien ORDER BY NumeroReglement");
    auto reglements = dst().OpenRecordset("SELECT * FROM Reglement ORDER BY Numero");
    for (const auto &e : expected) {
        SCOPED_TRACE(e.numero);
        ASSERT_FALSE(liens->EOF());
        EXPECT_EQ(runtime::CLng(liens->Fields("NumeroReglement").Value()), e.numero);
        EXPECT_EQ(runtime::CLng(liens->Fields("NumeroEcheance").Value()), 2);
        EXPECT_EQ(liens->Fields("Piece").Value(), Variant(QStringLiteral("F0001")));
        EXPECT_EQ(amount(*liens, "Montant"), e.montant);
        EXPECT_EQ(runtime::CBool(liens->Fields("CalculEuro").Value()), e.euro);
        liens->MoveNext();

        // The payment keeps its number, which the links refer to.
        ASSERT_FALSE(reglements->EOF());
        EXPECT_EQ(runtime::CLng(reglements->Fields("Numero").Value()), e.numero);
        EXPECT_EQ(amount(*reglements, "Montant"), e.montant);
        EXPECT_EQ(amount(*reglements, "MontantPointe"), e.montantPointe);
        EXPECT_EQ(runtime::CBool(reglements->Fields("CalculEuro").Value()), e.euro);
        EXPECT_EQ(reglements->Fields("Piece").Value(),
                  Variant(QStringLiteral("F%1").arg(e.numero)));
        EXPECT_EQ(runtime::CStr(reglements->Fields("DateE").Value()), QStringLiteral("02/05/2009"));
        EXPECT_EQ(reglements->Fields("Domiciliation").Value(),
                  Variant(QStringLiteral("Crédit Lyonnais")));
        EXPECT_EQ(reglements->Fields("Transfert").Value(), Variant(true));
        EXPECT_EQ(reglements->Fields("Guichet").Value(), Variant(QStringLiteral("00550")));
        EXPECT_EQ(reglements->Fields("CompteBanque").Value(),
                  Variant(QStringLiteral("0000157841Z")));
        EXPECT_EQ(reglements->Fields("CleRib").Value(), Variant(QStringLiteral("25")));
        reglements->MoveNext();
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Payments, TheWalkCountsSkipsDuplicatesAndStops)
{
    const struct {
        const char *name;
        QStringList source;
        QStringList alreadyThere;
        std::optional<qint32> stopAt;
        QStringList expectedCodes;
        qint32 expectedCount;
        std::pair<qint32, qint32> lastBar;
    } cases[] = {
        {"every journal", {"A", "B", "C"}, {}, {}, {"A", "B", "C"}, 3, {3, 3}},
        {"a bank already there", {"A", "B", "C"}, {"B"}, {}, {"A", "B", "C"}, 2, {3, 3}},
        {"stopped", {"A", "B", "C"}, {}, 2, {"A", "B"}, 2, {2, 3}},
        {"no journal", {}, {}, {}, {}, 0, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        src().Execute("DELETE * FROM Journaux");
        dst().Execute("DELETE * FROM BqRemise");
        for (const QString &code : c.source)
            addJournal(QStringLiteral("'%1', 'Journal %1', 'T', '512', 0, ''").arg(code));
        for (const QString &code : c.alreadyThere)
            dst().Execute(QStringLiteral("INSERT INTO BqRemise (Code) VALUES ('%1')").arg(code));
        state.ConversionInterrompue = false;
        state.TabEtapes[StepJournals].NbTot = 3;
        state.TabEtapes[StepJournals].NbConv = 4;
        menu.stopAt = c.stopAt.has_value() ? std::optional<qint32>(4 + *c.stopAt) : std::nullopt;
        menu.bar.clear();

        EXPECT_TRUE(CopieJournaux(StepJournals, src(), dst(), state));
        EXPECT_EQ(codes(dst(), "BqRemise"), c.expectedCodes);
        // The count goes on from the step's, except for an empty source.
        EXPECT_EQ(state.TabEtapes[StepJournals].NbConv,
                  c.source.isEmpty() ? 0 : 4 + c.expectedCount);
        EXPECT_EQ(menu.bar.back(), c.lastBar);
    }
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Payments, ANullInARequiredTextFieldIsCarriedAsTheEmptyText)
{
    // A link without its third party, a payment without its bank's address: the destination
    // requires both and allows the empty text.
    addLien(1, "False");
    src().Execute("INSERT INTO Lien (TypeTiers, Piece, NumeroEcheance, NumeroReglement, Montant, "
                  "CalculEuro) VALUES (Null, 'F0002', 1, 2, 10, False)");
    addLien(3, "False");
    for (int numero : {1, 2, 3})
        addReglement(numero, "False");
    src().Execute("UPDATE Reglement SET Domiciliation = Null WHERE Numero = 2");
    openSourceReadOnly();

    EXPECT_TRUE(CopieLiens(StepLinks, src(), dst(), state));
    EXPECT_EQ(count(dst(), "Lien"), 3);
    EXPECT_TRUE(CopieReglements(StepPayments, src(), dst(), state));
    EXPECT_EQ(count(dst(), "Reglement"), 3);
    EXPECT_EQ(state.TabEtapes[StepPayments].NbConv, 3);
    auto rs = dst().OpenRecordset("SELECT Domiciliation FROM Reglement WHERE Numero = 2");
    EXPECT_EQ(rs->Fields("Domiciliation").Value(), Variant(QString()));
    rs = dst().OpenRecordset("SELECT TypeTiers FROM Lien WHERE NumeroReglement = 2");
    EXPECT_EQ(rs->Fields("TypeTiers").Value(), Variant(QString()));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Payments, AFieldThatCannotBeCopiedIsShownAndSkipsItsRecordOnly)
{
    // The second link's due-date number is no number.
    src().TableDefs().Delete("Lien");
    createTable(src(), "Lien",
                {{"TypeTiers", dao::dbText, 1},
                 {"Piece", dao::dbText, 8},
                 {"NumeroEcheance", dao::dbText, 5},
                 {"NumeroReglement", dao::dbLong},
                 {"Montant", dao::dbDouble},
                 {"CalculEuro", dao::dbBoolean}});
    for (const char *echeance : {"'1'", "'x'", "'3'"})
        src().Execute(QStringLiteral("INSERT INTO Lien (TypeTiers, Piece, NumeroEcheance, "
                                     "NumeroReglement, Montant, CalculEuro) VALUES ('C', 'F1', "
                                     "%1, 1, 10, False)")
                          .arg(QString::fromLatin1(echeance)));
    // Payments of a source without the bank's branch.
    src().TableDefs().Delete("Reglement");
    createReglement(src(), false);
    addReglement(1, "False", false);
    openSourceReadOnly();

    EXPECT_TRUE(CopieLiens(StepLinks, src(), dst(), state));
    EXPECT_EQ(count(dst(), "Lien"), 2);
    EXPECT_EQ(state.TabEtapes[StepLinks].NbConv, 2);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Journaux"));

    box.shown.clear();
    EXPECT_TRUE(CopieReglements(StepPayments, src(), dst(), state));
    EXPECT_EQ(count(dst(), "Reglement"), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Journaux"));
    EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur 3265")));
    EXPECT_EQ(runtime::Err().Number, 0);
}

TEST_F(Payments, AnyOtherErrorIsShownUnderTheJournalsTitle)
{
    src().TableDefs().Delete("Lien");
    createTable(src(), "Lien",
                {{"TypeTiers", dao::dbText, 1},
                 {"Piece", dao::dbText, 8},
                 {"NumeroEcheance", dao::dbInteger},
                 {"NumeroReglement", dao::dbLong},
                 {"Montant", dao::dbDouble}});
    src().Execute("INSERT INTO Lien (TypeTiers, Piece, NumeroEcheance, NumeroReglement, Montant) "
                  "VALUES ('C', 'F0001', 1, 1, 10)");
    addReglement(1, "False");
    dst().TableDefs().Delete("Reglement");
    openSourceReadOnly();

    const struct {
        const char *name;
        std::function<bool()> run;
    } cases[] = {
        {"a link without CalculEuro", [&] { return CopieLiens(StepLinks, src(), dst(), state); }},
        {"no destination table",
         [&] { return CopieReglements(StepPayments, src(), dst(), state); }},
        {"no source table",
         [&] { return CopieJournaux(StepJournals, *state.BaseCible, dst(), state); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].title, QStringLiteral("Copie Journaux"));
        EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur ")));
        EXPECT_EQ(runtime::Err().Number, 0);
    }
    EXPECT_EQ(count(dst(), "Lien"), 0);
}

TEST_F(Payments, StepsRunOnlyWhenTheCountingNamedTheirTable)
{
    addJournal("'BQ1', 'Banque', 'T', '512', 0, ''");
    addLien(1, "False");
    addReglement(1, "False");
    openSourceReadOnly();
    const struct {
        qint16 step;
        const char *destination;
        const char *nomTable;
    } cases[] = {
        {StepJournals, "BqRemise", "BqRemise"},
        {StepLinks, "Lien", "Lien"},
        {StepPayments, "Reglement", "Reglement"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        framework::InfoEtape &etape = state.TabEtapes[size_t(c.step)];
        etape.NbTot = 1;
        etape.NomTable.clear();
        fortem_qor::ExecuteEtape(c.step, state);
        EXPECT_EQ(count(dst(), c.destination), 0);
        EXPECT_EQ(etape.NbConv, 0);

        etape.NomTable = QString::fromLatin1(c.nomTable);
        fortem_qor::ExecuteEtape(c.step, state);
        EXPECT_EQ(count(dst(), c.destination), 1);
        EXPECT_EQ(etape.NbConv, 1);
    }
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
