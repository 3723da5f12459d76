#include "conversions/solane/orders_delivery_notes.h"

#include "copy_run_fixture.h"

namespace
{

using namespace solane_test;
using Bar = std::vector<std::pair<qint32, qint32>>;

constexpr qint16 StepOrders = 19;
constexpr qint16 StepDeliveryNotes = 20;

const QString Crlf = QStringLiteral("\r\n");

/// One of the two documents: its conversion, step and tables.
struct Member {
    const char *name;
    solane::ConversionSolane conversion;
    qint16 step;
    QString header;
    QString lines;
    QString sections;
    QString title;
};
const Member Orders = {"orders",        solane::CopieCommandesSol, StepOrders,           "Commande",
                       "CommandeLigne", "CommandePoste",           solane::TitreCommande};
const Member DeliveryNotes = {
    "delivery notes", solane::CopieBonsLivraisonSol, StepDeliveryNotes, "BLCli", "BLCliLigne",
    "BLCliPoste",     solane::TitreBonLivraison};

const QStringList LineFields = {"Code", "NumLig", "Type",      "Libelle", "CodeElem",
                                "Qte",  "PvEuro", "PvNetEuro", "PvActua", "Tva"};
const QStringList SectionFields = {"Code",     "NumLig",       "Libelle",         "Montant",
                                   "PourCent", "CompteRemise", "CompteMajoration"};

void addHeader(dao::Database &db, const Member &m, const QString &code,
               const dao::Variant &polices = dao::Variant::null())
{
    auto rs = db.OpenRecordset(m.header);
    rs->AddNew();
    rs->Fields("Code").SetValue(code);
    rs->Fields("Nom").SetValue(QStringLiteral("Client ") + code);
    rs->Fields("Polices").SetValue(polices);
    rs->Update();
}

void addLine(dao::Database &db, const QString &table, const QString &code, qint16 numLig)
{
    auto rs = db.OpenRecordset(table);
    rs->AddNew();
    rs->Fields("Code").SetValue(code);
    rs->Fields("NumLig").SetValue(numLig);
    rs->Fields("Libelle").SetValue(QStringLiteral("Ligne %1").arg(numLig));
    rs->Update();
}

TEST(AjoutePolicesFixes, AppendsTheTwoStylesEachOnALineOfItsOwn)
{
    EXPECT_EQ(solane::PolicesFixes.size(), 281);
    EXPECT_EQ(solane::PolicesFixes.count(Crlf), 1);
    EXPECT_FALSE(solane::PolicesFixes.endsWith(Crlf));
    const QString style = QStringLiteral("Type:/Niveau:1/Forecolor:0/");
    struct Case {
        const char *name;
        dao::Variant polices;
        QString expected;
    };
    const Case cases[] = {
        {"Null", dao::Variant::null(), solane::PolicesFixes},
        {"empty", QString(), solane::PolicesFixes},
        {"a rebuilt list", style + Crlf, style + Crlf + solane::PolicesFixes},
        {"a list without its last break", style, style + Crlf + solane::PolicesFixes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(solane::AjoutePolicesFixes(c.polices), c.expected);
    }
}

TEST(CopieDocumentsSol, CopiesEachHeaderWithItsStylesLinesAndSections)
{
    struct Case {
        Member member;
        Edition from;
        Edition to;
    };
    const Case cases[] = {
        {Orders, Edition::SolaneV7, Edition::EditionSolaneV9},
        {Orders, Edition::SolaneV6, Edition::PlenarV9},
        {Orders, Edition::EditionSolaneV8, Edition::VantorV9},
        {DeliveryNotes, Edition::SolaneV7, Edition::EditionSolaneV9},
        {DeliveryNotes, Edition::EditionSolaneV8, Edition::PlenarV9},
    };
    for (const Case &c : cases) {
        const Member &m = c.member;
        SCOPED_TRACE(QStringLiteral("%1 into %2").arg(m.name).arg(int(c.to)).toStdString());
        CopyScene s(c.from, c.to);
        // A second document whose code holds a quote, with no style list and no section.
        addHeader(s.src(), m, QStringLiteral("Z'1"));
        addLine(s.src(), m.lines, QStringLiteral("Z'1"), 1);
        addLine(s.src(), m.lines, QStringLiteral("Z'1"), 2);
        // A document without lines or sections.
        addHeader(s.src(), m, QStringLiteral("Z2"), QString());
        const QStringList polices = s.column(s.src(), m.header, "Polices");
        const QStringList lines = s.rows(s.src(), m.lines, LineFields);
        const QStringList sections = s.rows(s.src(), m.sections, SectionFields);
        ASSERT_EQ(polices.size(), 3);
        ASSERT_EQ(lines.size(), 3);
        ASSERT_EQ(sections.size(), 1);

        EXPECT_TRUE(s.run(m.conversion, m.step, 3));
        EXPECT_TRUE(s.box.shown.empty());
        EXPECT_EQ(s.rows(s.dst(), m.header, {"Code", "Nom", "Sujet", "TotalTTC"}),
                  s.rows(s.src(), m.header, {"Code", "Nom", "Sujet", "TotalTTC"}));
        EXPECT_EQ(s.column(s.dst(), m.header, "Polices"),
                  QStringList({polices[0] + solane::PolicesFixes, solane::PolicesFixes,
                               solane::PolicesFixes}));
        EXPECT_EQ(s.rows(s.dst(), m.lines, LineFields), lines);
        EXPECT_EQ(s.rows(s.dst(), m.sections, SectionFields), sections);
        EXPECT_EQ(s.converted(m.step), 3);
        EXPECT_EQ(s.menu.bar, (Bar{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    }
}

TEST(CopieDocumentsSol, AnEmptyHeaderTableConvertsNothing)
{
    CopyScene s(Edition::SolaneV7, Edition::PlenarV9);
    s.src().Execute("DELETE * FROM BLCli");
    EXPECT_TRUE(s.run(solane::CopieBonsLivraisonSol, StepDeliveryNotes, 0));
    EXPECT_EQ(s.count(s.dst(), "BLCli"), 0);
    EXPECT_EQ(s.count(s.dst(), "BLCliLigne"), 0);
    EXPECT_EQ(s.converted(StepDeliveryNotes), 0);
    EXPECT_EQ(s.menu.bar, (Bar{{0, 0}, {1, 1}}));
}

TEST(CopieDocumentsSol, AStopLeavesTheDocumentsDoneWhole)
{
    CopyScene s(Edition::SolaneV7, Edition::VantorV9);
    addHeader(s.src(), Orders, QStringLiteral("K0002"));
    addLine(s.src(), Orders.lines, QStringLiteral("K0002"), 1);
    s.menu.stopAt = 1;
    EXPECT_TRUE(s.run(solane::CopieCommandesSol, StepOrders, 2));
    EXPECT_EQ(s.column(s.dst(), "Commande", "Code"), QStringList({"K0001"}));
    EXPECT_EQ(s.column(s.dst(), "CommandeLigne", "Code"), QStringList({"K0001"}));
    EXPECT_EQ(s.column(s.dst(), "CommandePoste", "Code"), QStringList({"K0001"}));
}

TEST(CopieDocumentsSol, ARefusedHeaderIsNotCountedAndItsRowsStayOut)
{
    CopyScene s(Edition::SolaneV7, Edition::EditionSolaneV9);
    addHeader(s.src(), Orders, QStringLiteral("K0002"));
    addHeader(s.dst(), Orders, QStringLiteral("K0001"), QStringLiteral("gardé"));
    EXPECT_TRUE(s.run(solane::CopieCommandesSol, StepOrders, 2));
    EXPECT_TRUE(s.box.shown.empty());
    EXPECT_EQ(s.column(s.dst(), "Commande", "Polices"),
              QStringList({"gardé", solane::PolicesFixes}));
    // The document already there keeps only its own rows (it had none).
    EXPECT_TRUE(s.column(s.dst(), "CommandeLigne", "Code").isEmpty());
    EXPECT_TRUE(s.column(s.dst(), "CommandePoste", "Code").isEmpty());
    EXPECT_EQ(s.converted(StepOrders), 1);
    EXPECT_EQ(s.menu.bar, (Bar{{0, 2}, {1, 2}}));
}

TEST(CopieDocumentsSol, AFailingStatementIsShownAndItsDocumentNotCounted)
{
    for (const Member &m : {Orders, DeliveryNotes}) {
        SCOPED_TRACE(m.name);
        CopyScene s(Edition::SolaneV7, Edition::PlenarV9);
        s.dst().TableDefs().Delete(m.sections);
        EXPECT_FALSE(s.run(m.conversion, m.step, 1));
        ASSERT_EQ(s.box.shown.size(), 1u);
        EXPECT_EQ(s.box.shown[0].title, m.title);
        // The header was saved before its rows were appended.
        EXPECT_EQ(s.count(s.dst(), m.header), 1);
        EXPECT_EQ(s.converted(m.step), 0);
    }
}

} // namespace
