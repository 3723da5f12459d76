#include "conversions/fortem_qor/sales_documents.h"

#include "editions/company_files.h"
#include "editions/edition_table.h"
#include "fortem_qor_fixture.h"
#include "toolkit/style_list.h"

#include <QDir>

namespace
{

using namespace fortem_qor_test;
using dao::dbBoolean;
using dao::dbDouble;
using dao::dbInteger;
using dao::dbMemo;
using dao::dbText;

using Conversion = bool (*)(qint16, dao::Database &, dao::Database &, framework::RunState &);

/// The tables of one kind of document.
struct DocumentTables {
    const char *header;
    const char *lines;
    const char *sections;
};

struct Member {
    const char *name;
    Conversion convert;
    qint16 step;
    DocumentTables from;
    DocumentTables to;
    QString title;
};

const Member Devis{"quotes",
                   fortem_qor::CopieDevis,
                   18,
                   {"Devis", "DevisLigne", "DevisPoste"},
                   {"Devis", "DevisLigne", "DevisPoste"},
                   fortem_qor::TitreDevis};
const Member Commandes{"orders",
                       fortem_qor::CopieCommandes,
                       19,
                       {"Commande", "CommandeLigne", "CommandePoste"},
                       {"Commande", "CommandeLigne", "CommandePoste"},
                       fortem_qor::TitreCommandes};
const Member BonsLivraison{"delivery notes",
                           fortem_qor::CopieBonsLivraison,
                           20,
                           {"BLCli", "BLCliLigne", "BLCliPoste"},
                           {"BonLivraison", "BonLivraisonLigne", "BonLivraisonPoste"},
                           fortem_qor::TitreBonsLivraison};
const Member Factures{"invoices",
                      fortem_qor::CopieFactures,
                      21,
                      {"Facture", "FactureLigne", "FacturePoste"},
                      {"Facture", "FactureLigne", "FacturePoste"},
                      fortem_qor::TitreFactures};
const Member *const members[] = {&Devis, &Commandes, &BonsLivraison, &Factures};

using Values = std::vector<std::pair<const char *, Variant>>;

const Variant Null = Variant::null();

constexpr qint16 FortemanV1 = 2;
constexpr qint16 FortemanV2 = 5;
constexpr qint16 FortemanV4 = 8;
constexpr qint16 FortemanV7 = 14;

/// The tables of the four kinds of documents, with the fields their rules touch, in a
/// Forteman V7 source and a Vantor V9 destination.
class SalesDocumentsTest : public ContractorRun
{
protected:
    SalesDocumentsTest()
    {
        state.CodeOrigine = FortemanV7;
        state.FamilleOrigine = 2;
        state.CodeDestination = 23;
        state.VersionOrigine = 70000;
    }

    /// `missingLineField`: a field the destination lines lack; `links`: for invoices, the
    /// delivery-note links in both bases, which files of this data version hold.
    void build(const Member &m, const char *missingLineField = nullptr, bool links = true)
    {
        if (&m == &Factures && links) {
            buildLinks(src());
            buildLinks(dst());
        }
        const std::vector<dao_test::IndexSpec> byCode = {{"Code", "Code", true, true}};
        const std::vector<dao_test::IndexSpec> byLine = {{"CodeNumLig", "Code;NumLig", true, true}};
        createTable(src(), m.from.header,
                    {{"Code", dbText, 8, true},
                     {"Temps", dbDouble},
                     {"TransBL", dbBoolean},
                     {"TotalHT", dbDouble},
                     {"TotalTTC", dbDouble},
                     {"CalculEuro", dbBoolean},
                     {"Polices", dbMemo, 0, false, nullptr, true},
                     {"AdrTrav", dbText, 40, false, nullptr, true},
                     {"AdrSuiteTrav", dbText, 40, false, nullptr, true},
                     {"CPTrav", dbText, 10, false, nullptr, true},
                     {"VilleTrav", dbText, 40, false, nullptr, true},
                     {"RG", dbDouble},
                     {"DevOrig", dbText, 8, false, nullptr, true},
                     {"Avoir", dbBoolean}},
                    byCode);
        createTable(dst(), m.to.header,
                    {{"Code", dbText, 8, true},
                     {"TempsTotal", dbDouble},
                     {"TransLiv", dbBoolean},
                     {"TotalHT", dbDouble},
                     {"TotalTTC", dbDouble},
                     {"TotalNet", dbDouble},
                     {"TotalActua", dbDouble},
                     {"CalculEuro", dbBoolean},
                     {"Polices", dbMemo, 0, false, nullptr, true},
                     {"Adr_Chant", dbText, 40, false, nullptr, true},
                     {"AdrSuite_Chant", dbText, 40, false, nullptr, true},
                     {"CP_Chant", dbText, 10, false, nullptr, true},
                     {"Ville_Chant", dbText, 40, false, nullptr, true},
                     {"RG", dbDouble},
                     {"DevOrig", dbText, 8, false, nullptr, true},
                     {"Avoir", dbBoolean},
                     {"Comptoir", dbBoolean}},
                    byCode);
        createTable(src(), m.from.lines,
                    {{"Code", dbText, 8, true},
                     {"NumLig", dbInteger, 0, true},
                     {"Type", dbText, 1, false, nullptr, true},
                     {"PV", dbDouble},
                     {"PvNet", dbDouble},
                     {"PvEuro", dbDouble},
                     {"PvNetEuro", dbDouble},
                     {"Deb", dbDouble},
                     {"Pr", dbDouble},
                     {"QteOrig", dbDouble},
                     {"PvOrig", dbDouble},
                     {"Remise", dbDouble}},
                    byLine);
        std::vector<dao_test::FieldSpec> lines = {{"Code", dbText, 8, true},
                                                  {"NumLig", dbInteger, 0, true},
                                                  {"Type", dbText, 1, false, nullptr, true},
                                                  {"PV", dbDouble},
                                                  {"PvNet", dbDouble},
                                                  {"PvActua", dbDouble},
                                                  {"Deb", dbDouble},
                                                  {"Pr", dbDouble},
                                                  {"Remise", dbDouble},
                                                  {"DevOrig", dbText, 8, false, nullptr, true},
                                                  {"QtePrev", dbDouble},
                                                  {"PvPrev", dbDouble}};
        if (missingLineField)
            std::erase_if(lines, [&](const dao_test::FieldSpec &f) {
                return QLatin1String(f.name) == QLatin1String(missingLineField);
            });
        createTable(dst(), m.to.lines, lines, byLine);
        for (auto [db, table] : {std::pair{&src(), m.from.sections}, {&dst(), m.to.sections}})
            createTable(*db, table,
                        {{"Code", dbText, 8, true},
                         {"NumLig", dbInteger, 0, true},
                         {"Libelle", dbText, 40, false, nullptr, true}},
                        byLine);
    }

    /// The delivery-note links of invoices in one base.
    static void buildLinks(dao::Database &db, bool withDate = true)
    {
        std::vector<dao_test::FieldSpec> fields = {{"CodeFacture", dbText, 8, true},
                                                   {"CodeBL", dbText, 8, true}};
        if (withDate)
            fields.push_back({"DateBL", dbText, 10, false, nullptr, true});
        createTable(db, "BL", fields, {{"Document", "CodeFacture;CodeBL"}});
    }

    static void add(dao::Database &db, const QString &table, const Values &values)
    {
        auto rs = db.OpenRecordset(table);
        rs->AddNew();
        for (const auto &[field, value] : values)
            rs->Fields(field).SetValue(value);
        rs->Update();
    }
    void header(const Member &m, const QString &code, const Values &values = {})
    {
        Values all = {{"Code", Variant(code)}};
        all.insert(all.end(), values.begin(), values.end());
        add(src(), m.from.header, all);
    }
    void line(const Member &m, const QString &code, qint16 numLig, const Values &values = {})
    {
        Values all = {{"Code", Variant(code)}, {"NumLig", Variant(numLig)}};
        all.insert(all.end(), values.begin(), values.end());
        add(src(), m.from.lines, all);
    }
    void section(const Member &m, const QString &code, qint16 numLig)
    {
        add(src(), m.from.sections,
            {{"Code", Variant(code)},
             {"NumLig", Variant(numLig)},
             {"Libelle", Variant(QStringLiteral("Poste ") + code)}});
    }

    /// Runs the member under its step, its total the count of source headers.
    bool run(const Member &m)
    {
        state.TabEtapes[size_t(m.step)].NbTot = count(src(), m.from.header);
        return m.convert(m.step, src(), dst(), state);
    }
    /// The messages shown, for a failure's report.
    std::string messages() const
    {
        std::string text;
        for (const auto &shown : box.shown)
            text += shown.title.toStdString() + ": " + shown.text.toStdString() + "\n";
        return text;
    }
    qint32 converted(const Member &m) const { return state.TabEtapes[size_t(m.step)].NbConv; }

    /// Empties the destination tables and the step's count, for another run on the same source.
    void clearDestination(const Member &m)
    {
        for (const char *table : {m.to.header, m.to.lines, m.to.sections})
            dst().Execute(QStringLiteral("DELETE * FROM ") + table);
        state.TabEtapes[size_t(m.step)].NbConv = 0;
    }

    /// A field of the destination record with that code (and line number).
    Variant value(const QString &table, const QString &code, const char *field, int numLig = -1)
    {
        QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE Code='") +
                      code + QLatin1Char('\'');
        if (numLig >= 0)
            sql += QStringLiteral(" AND NumLig=") + QString::number(numLig);
        auto rs = dst().OpenRecordset(sql);
        if (rs->EOF()) {
            ADD_FAILURE() << "no record " << code.toStdString() << " in " << table.toStdString();
            return Variant();
        }
        return rs->Fields(field).Value();
    }
    qint32 countWhere(const QString &table, const QString &code)
    {
        return dst()
            .OpenRecordset(QStringLiteral("SELECT * FROM ") + table +
                           QStringLiteral(" WHERE Code='") + code + QLatin1Char('\''))
            ->RecordCount();
    }
};

TEST_F(SalesDocumentsTest, EachKindComesAcrossWithItsLinesSectionsAndHeaderRules)
{
    for (const Member *m : members)
        build(*m);
    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        header(*m, "X1",
               {{"Temps", Variant(3.5)},
                {"TransBL", Variant(true)},
                {"TotalHT", Variant(100.0)},
                {"TotalTTC", Variant(119.6)},
                {"RG", Variant(0.0)},
                {"DevOrig", Variant(QStringLiteral("D9"))},
                {"Avoir", Variant(false)}});
        header(*m, "X2"); // no line, no section: written alone and counted
        line(*m, "X1", 1, {{"Type", Variant("F")}});
        line(*m, "X1", 2, {{"Type", Variant("M")}});
        section(*m, "X1", 1);
        menu.bar.clear();

        EXPECT_TRUE(run(*m));
        EXPECT_EQ(codes(dst(), m->to.header), QStringList({"X1", "X2"}));
        EXPECT_EQ(count(dst(), m->to.lines), 2);
        EXPECT_EQ(count(dst(), m->to.sections), 1);
        EXPECT_EQ(converted(*m), 2);
        ASSERT_FALSE(menu.bar.empty());
        EXPECT_EQ(menu.bar.back(), std::make_pair(2, 2));

        EXPECT_EQ(value(m->to.header, "X1", "TempsTotal"), Variant(3.5));
        const bool order = m == &Devis || m == &Commandes;
        EXPECT_EQ(value(m->to.header, "X1", "TransLiv"), order ? Variant(true) : Null);
        const bool net = m == &Commandes || m == &BonsLivraison;
        EXPECT_EQ(value(m->to.header, "X1", "TotalNet"), net ? Variant(119.6) : Null);
        EXPECT_EQ(value(m->to.header, "X1", "TotalActua"), m == &Factures ? Variant(100.0) : Null);
        EXPECT_EQ(value(m->to.lines, "X1", "Type", 2), Variant("M"));
        EXPECT_EQ(value(m->to.sections, "X1", "Libelle", 1), Variant("Poste X1"));
    }
    EXPECT_TRUE(box.shown.empty()) << messages();
}

TEST_F(SalesDocumentsTest, LineRulesOfEveryKind)
{
    struct Case {
        const char *what;
        Variant calculEuro;
        Values source;
        Values expected;
    };
    const Variant A("A");
    const std::vector<Case> cases = {
        {"article kind A becomes a", Variant(false), {{"Type", A}}, {{"Type", Variant("a")}}},
        {"other kinds stay", Variant(false), {{"Type", Variant("a")}}, {{"Type", Variant("a")}}},
        {"works stay", Variant(false), {{"Type", Variant("O")}}, {{"Type", Variant("O")}}},
        {"no kind stays", Variant(false), {}, {{"Type", Null}}},
        {"euro prices",
         Variant(true),
         {{"PV", Variant(655.96)},
          {"PvNet", Variant(600.0)},
          {"PvEuro", Variant(100.0)},
          {"PvNetEuro", Variant(91.47)},
          {"Deb", Variant(1.0)},
          {"Pr", Variant(2.0)}},
         {{"PV", Variant(100.0)}, {"PvNet", Variant(91.47)}, {"PvActua", Variant(91.47)}}},
        {"franc prices",
         Variant(false),
         {{"PV", Variant(655.96)},
          {"PvNet", Variant(600.0)},
          {"PvEuro", Variant(100.0)},
          {"PvNetEuro", Variant(91.47)}},
         {{"PV", Variant(655.96)}, {"PvNet", Variant(600.0)}, {"PvActua", Variant(600.0)}}},
        {"Null CalculEuro keeps the francs",
         Null,
         {{"PV", Variant(655.96)}, {"PvNet", Variant(600.0)}, {"PvEuro", Variant(100.0)}},
         {{"PV", Variant(655.96)}, {"PvActua", Variant(600.0)}}},
        {"costs from the price",
         Variant(false),
         {{"PV", Variant(12.5)}, {"Deb", Variant(0.0)}, {"Pr", Variant(0.0)}},
         {{"Deb", Variant(12.5)}, {"Pr", Variant(12.5)}}},
        {"costs from the euro price",
         Variant(true),
         {{"PV", Variant(131.19)},
          {"PvEuro", Variant(20.0)},
          {"Deb", Variant(0.0)},
          {"Pr", Variant(0.0)}},
         {{"Deb", Variant(20.0)}, {"Pr", Variant(20.0)}}},
        {"no price, no cost",
         Variant(false),
         {{"PV", Variant(0.0)}, {"Deb", Variant(0.0)}, {"Pr", Variant(0.0)}},
         {{"Deb", Variant(0.0)}, {"Pr", Variant(0.0)}}},
        {"one cost set",
         Variant(false),
         {{"PV", Variant(12.5)}, {"Deb", Variant(0.0)}, {"Pr", Variant(3.0)}},
         {{"Deb", Variant(0.0)}, {"Pr", Variant(3.0)}}},
    };
    for (const Member *m : members)
        build(*m);
    for (const Member *m : members) {
        for (size_t k = 0; k < cases.size(); ++k) {
            const QString code = QStringLiteral("D%1").arg(k);
            header(*m, code, {{"CalculEuro", cases[k].calculEuro}});
            line(*m, code, 1, cases[k].source);
        }
        EXPECT_TRUE(run(*m));
        for (size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(std::string(m->name) + ": " + cases[k].what);
            for (const auto &[field, expected] : cases[k].expected)
                EXPECT_EQ(value(m->to.lines, QStringLiteral("D%1").arg(k), field, 1), expected)
                    << field;
        }
    }
    EXPECT_TRUE(box.shown.empty()) << messages();
}

TEST_F(SalesDocumentsTest, InvoicesMarkCounterSalesAndCarryTheirOriginToEveryLine)
{
    struct Case {
        const char *code;
        Variant rg;
        Variant devOrig;
        Variant avoir;
        bool comptoir;
    };
    const Variant empty{QString()};
    const Case cases[] = {
        {"F1", Variant(0.0), empty, Variant(false), true},
        {"F2", Variant(0.0), empty, Variant(true), false},             // credit note
        {"F3", Variant(5.0), empty, Variant(false), false},            // retention
        {"F4", Variant(0.0), Variant("D0002"), Variant(false), false}, // from a quote
        {"F5", Null, empty, Variant(false), false},
        {"F6", Variant(0.0), empty, Null, false},
        // No origin quote at all: the same as an empty one, and the run goes on.
        {"F7", Variant(0.0), Null, Variant(false), true},
    };
    build(Factures);
    for (const Case &c : cases) {
        header(Factures, c.code, {{"RG", c.rg}, {"DevOrig", c.devOrig}, {"Avoir", c.avoir}});
        for (qint16 n : {1, 2})
            line(Factures, c.code, n,
                 {{"Remise", Variant(7.0)},
                  {"QteOrig", Variant(3.0 * n)},
                  {"PvOrig", Variant(40.0 + n)}});
    }
    EXPECT_TRUE(run(Factures));
    EXPECT_EQ(converted(Factures), 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(value("Facture", c.code, "Comptoir"),
                  c.comptoir ? Variant(true) : Null); // a failed test writes nothing
        for (qint16 n : {1, 2}) {
            EXPECT_EQ(value("FactureLigne", c.code, "Remise", n), Variant(0.0));
            EXPECT_EQ(value("FactureLigne", c.code, "DevOrig", n), c.devOrig);
            EXPECT_EQ(value("FactureLigne", c.code, "QtePrev", n), Variant(3.0 * n));
            EXPECT_EQ(value("FactureLigne", c.code, "PvPrev", n), Variant(40.0 + n));
        }
    }
    EXPECT_TRUE(box.shown.empty()) << messages();
}

/// Lines of a style-list text without their line ends.
QStringList styleLines(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()); // the last line ends too
    return lines;
}

QString oldStyle(int k)
{
    return QStringLiteral("Type:/Niveau:%1/Forecolor:%2/Backcolor:16777215/Name:Arial/Bold:Vrai/"
                          "Italic:Faux/Size:%3/Charset:0/Strikethrough:Faux/Underline:Faux/")
        .arg(k)
        .arg(1000 + k)
        .arg(8 + k);
}

QString oldStyles(int count)
{
    QString text;
    for (int k = 0; k < count; ++k)
        text += oldStyle(k) + QStringLiteral("\r\n");
    return text;
}

TEST_F(SalesDocumentsTest, StyleListsComeOutInTheTenStylesOfTheNewEdition)
{
    toolkit::EtatPolices defaults;
    toolkit::InitPolicesDefaut(defaults);
    const QString blank = toolkit::TexteStyle(toolkit::StyleLigne{});
    const auto expected = [&](int oldCount) {
        QStringList lines;
        for (int k = 0; k < 10; ++k) {
            if (k >= 2 && k <= 5)
                lines << toolkit::TexteStyle(defaults.TabPolicesDefaut[size_t(k)]);
            else {
                const int old = k < 2 ? k : k - 4;
                lines << (old < oldCount ? oldStyle(old) : blank);
            }
        }
        return lines;
    };
    build(Commandes);
    header(Commandes, "K6", {{"Polices", Variant(oldStyles(6))}});
    header(Commandes, "K3", {{"Polices", Variant(oldStyles(3))}});
    header(Commandes, "K12", {{"Polices", Variant(oldStyles(12))}});
    header(Commandes, "KE", {{"Polices", Variant(QString())}});
    header(Commandes, "KN");
    EXPECT_TRUE(run(Commandes));

    EXPECT_EQ(styleLines(runtime::CStr(value("Commande", "K6", "Polices"))), expected(6));
    EXPECT_EQ(styleLines(runtime::CStr(value("Commande", "K3", "Polices"))), expected(3));
    // Only the first ten old entries are read: the ones past 9 are gone.
    EXPECT_EQ(styleLines(runtime::CStr(value("Commande", "K12", "Polices"))), expected(6));
    EXPECT_EQ(value("Commande", "KE", "Polices"), Variant(QString()));
    EXPECT_EQ(value("Commande", "KN", "Polices"), Null);
    EXPECT_TRUE(box.shown.empty()) << messages();
}

TEST_F(SalesDocumentsTest, EditionGatesOfTheDeliveryFlagAndTheStyleList)
{
    struct Case {
        const Member *member;
        qint16 code;
        bool transLiv;
        bool styles;
    };
    const Case cases[] = {
        {&Devis, FortemanV1, false, false},    {&Devis, FortemanV2, false, true},
        {&Devis, FortemanV4, true, true},      {&Commandes, FortemanV2, false, true},
        {&Commandes, FortemanV4, true, true},  {&BonsLivraison, FortemanV1, false, true},
        {&Factures, FortemanV1, false, false}, {&Factures, FortemanV2, false, true},
    };
    for (const Member *m : members) {
        build(*m);
        header(*m, "X", {{"TransBL", Variant(true)}, {"Polices", Variant(oldStyles(6))}});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.member->name) + " from " + std::to_string(c.code));
        clearDestination(*c.member);
        state.CodeOrigine = c.code;
        EXPECT_TRUE(run(*c.member));
        EXPECT_EQ(value(c.member->to.header, "X", "TransLiv"), c.transLiv ? Variant(true) : Null);
        EXPECT_EQ(styleLines(runtime::CStr(value(c.member->to.header, "X", "Polices"))).size(),
                  c.styles ? 10 : 6);
    }
}

TEST_F(SalesDocumentsTest, SiteAddressGoesToTheJobSiteFieldsOnlyForVantorV9)
{
    struct Case {
        qint16 famille;
        qint16 destination;
        bool moved;
    };
    const Case cases[] = {{2, 23, true}, {1, 23, true}, {3, 23, false}, {2, 22, false}};
    build(Devis);
    header(Devis, "D1",
           {{"AdrTrav", Variant("15 chemin des Vignes")},
            {"AdrSuiteTrav", Variant("Bât. B")},
            {"CPTrav", Variant("69340")},
            {"VilleTrav", Variant("Francheville")}});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.famille) + " into " + std::to_string(c.destination));
        clearDestination(Devis);
        state.FamilleOrigine = c.famille;
        state.CodeDestination = c.destination;
        EXPECT_TRUE(run(Devis));
        const auto moved = [&](const char *text) { return c.moved ? Variant(text) : Null; };
        EXPECT_EQ(value("Devis", "D1", "Adr_Chant"), moved("15 chemin des Vignes"));
        EXPECT_EQ(value("Devis", "D1", "AdrSuite_Chant"), moved("Bât. B"));
        EXPECT_EQ(value("Devis", "D1", "CP_Chant"), moved("69340"));
        EXPECT_EQ(value("Devis", "D1", "Ville_Chant"), moved("Francheville"));
    }
}

TEST_F(SalesDocumentsTest, LinesAndSectionsFollowTheirHeaderCodeExactly)
{
    build(Devis);
    for (const char *code : {"D1", "D10", "D2"})
        header(Devis, code);
    line(Devis, "D1", 1);
    line(Devis, "D1", 2);
    line(Devis, "D10", 1);
    line(Devis, "D15", 1); // no header of its own
    section(Devis, "D1", 1);
    section(Devis, "D10", 1);
    section(Devis, "D10", 2);
    section(Devis, "D3", 1);
    EXPECT_TRUE(run(Devis));
    EXPECT_EQ(converted(Devis), 3);
    EXPECT_EQ(countWhere("DevisLigne", "D1"), 2);
    EXPECT_EQ(countWhere("DevisLigne", "D10"), 1);
    EXPECT_EQ(count(dst(), "DevisLigne"), 3);
    EXPECT_EQ(countWhere("DevisPoste", "D1"), 1);
    EXPECT_EQ(countWhere("DevisPoste", "D10"), 2);
    EXPECT_EQ(count(dst(), "DevisPoste"), 3);
}

TEST_F(SalesDocumentsTest, EmptyHeaderTableCountsNothingAndCompletesTheBar)
{
    build(Factures);
    line(Factures, "F1", 1); // lines without a header are not walked
    state.TabEtapes[21].NbConv = 4;
    EXPECT_TRUE(run(Factures));
    EXPECT_EQ(converted(Factures), 0);
    ASSERT_FALSE(menu.bar.empty());
    EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
    EXPECT_EQ(count(dst(), "FactureLigne"), 0);
    EXPECT_TRUE(box.shown.empty()) << messages();
}

TEST_F(SalesDocumentsTest, DuplicateKeySkipsTheRestOfItsDocumentUncounted)
{
    build(Devis);
    for (const char *code : {"D1", "D2", "D3", "D4"}) {
        header(Devis, code);
        for (qint16 n : {1, 2, 3})
            line(Devis, code, n, {{"PV", Variant(double(n))}});
        section(Devis, code, 1);
    }
    add(dst(), "Devis", {{"Code", Variant("D2")}}); // header refused
    add(dst(), "DevisLigne",
        {{"Code", Variant("D3")}, {"NumLig", Variant(qint16(2))}}); // line 2 refused
    state.TabEtapes[18].NbConv = 1; // left by an earlier conversion of the step
    EXPECT_TRUE(run(Devis));

    EXPECT_EQ(converted(Devis), 3);
    ASSERT_FALSE(menu.bar.empty());
    EXPECT_EQ(menu.bar.back(), std::make_pair(2, 4)); // refused documents do not move the bar
    EXPECT_EQ(codes(dst(), "Devis"), QStringList({"D1", "D2", "D3", "D4"}));
    EXPECT_EQ(countWhere("DevisLigne", "D2"), 0);
    // D3 keeps its header and its first line; its later line and its section are not written.
    EXPECT_EQ(value("DevisLigne", "D3", "PV", 1), Variant(1.0));
    EXPECT_EQ(value("DevisLigne", "D3", "PV", 2), Null);
    EXPECT_EQ(countWhere("DevisLigne", "D3"), 2);
    EXPECT_EQ(countWhere("DevisPoste", "D3"), 0);
    EXPECT_EQ(countWhere("DevisLigne", "D4"), 3);
    EXPECT_EQ(countWhere("DevisPoste", "D4"), 1);
    EXPECT_TRUE(box.shown.empty()) << messages();
}

TEST_F(SalesDocumentsTest, OtherErrorsAreShownUnderTheKindsTitleAndEndTheRun)
{
    for (const Member *m : members) {
        build(*m, "PvActua");
        header(*m, "X1");
        header(*m, "X2");
        line(*m, "X1", 1);
    }
    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        box.shown.clear();
        EXPECT_FALSE(run(*m));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].title, m->title);
        EXPECT_TRUE(box.shown[0].text.startsWith(QStringLiteral("!#Erreur 3265")))
            << box.shown[0].text.toStdString();
        // The header saved before its failing line stays; nothing after it is written.
        EXPECT_EQ(codes(dst(), m->to.header), QStringList({"X1"}));
        EXPECT_EQ(converted(*m), 0);
    }
}

TEST_F(SalesDocumentsTest, MissingSourceTableIsShownUnderTheKindsTitle)
{
    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        box.shown.clear();
        EXPECT_FALSE(m->convert(m->step, src(), dst(), state));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].title, m->title);
    }
}

TEST_F(SalesDocumentsTest, StopKeepsTheDocumentsWrittenWithTheirLinks)
{
    build(Factures);
    for (const char *code : {"F1", "F2", "F3"}) {
        header(Factures, code);
        line(Factures, code, 1);
        add(src(), "BL", {{"CodeFacture", Variant(code)}, {"CodeBL", Variant("L1")}});
    }
    menu.stopAt = 1;
    EXPECT_TRUE(run(Factures));
    EXPECT_EQ(codes(dst(), "Facture"), QStringList({"F1"}));
    EXPECT_EQ(count(dst(), "BL"), 1);
    EXPECT_EQ(converted(Factures), 1);
}

TEST_F(SalesDocumentsTest, InvoicesKeepEveryDeliveryNoteTheyWereMadeFrom)
{
    struct Case {
        qint16 code;
        qint32 version;
        bool sourceHasLinks;
        int links;
    };
    const Case cases[] = {
        {FortemanV1, 12000, false, 0}, {FortemanV2, 20004, false, 0}, {FortemanV2, 20004, true, 0},
        {FortemanV2, 20005, true, 3},  {FortemanV7, 70000, true, 3},
    };
    build(Factures, nullptr, false);
    buildLinks(dst());
    header(Factures, "F1");
    header(Factures, "F2");
    const auto addLinks = [&] {
        buildLinks(src());
        for (auto [invoice, note] : {std::pair{"F1", "L1"},
                                     {"F1", "L2"},
                                     {"F2", "L3"},
                                     {"F9", "L4"}}) // F9 was not converted
            add(src(), "BL",
                {{"CodeFacture", Variant(invoice)},
                 {"CodeBL", Variant(note)},
                 {"DateBL", Variant("2009-02-20")}});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.version));
        clearDestination(Factures);
        dst().Execute("DELETE * FROM BL");
        if (c.sourceHasLinks && !src().TableDefs().Contains("BL"))
            addLinks();
        state.CodeOrigine = c.code;
        state.VersionOrigine = c.version;
        EXPECT_TRUE(run(Factures));
        EXPECT_EQ(count(dst(), "BL"), c.links);
        EXPECT_EQ(converted(Factures), 2);
    }
    auto rs = dst().OpenRecordset("SELECT * FROM BL ORDER BY CodeBL");
    QStringList links;
    for (; !rs->EOF(); rs->MoveNext())
        links << runtime::CStr(rs->Fields("CodeFacture").Value()) + "/" +
                     runtime::CStr(rs->Fields("CodeBL").Value()) + "/" +
                     runtime::CStr(rs->Fields("DateBL").Value());
    EXPECT_EQ(links, QStringList({"F1/L1/2009-02-20", "F1/L2/2009-02-20", "F2/L3/2009-02-20"}));
    EXPECT_TRUE(box.shown.empty()) << messages();
}

TEST_F(SalesDocumentsTest, LinkFieldTheDestinationLacksIsAnError)
{
    build(Factures, nullptr, false);
    buildLinks(src());
    buildLinks(dst(), false);
    header(Factures, "F1");
    header(Factures, "F2");
    add(src(), "BL", {{"CodeFacture", Variant("F1")}, {"CodeBL", Variant("L1")}});
    EXPECT_FALSE(run(Factures));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, fortem_qor::TitreFactures);
    EXPECT_EQ(codes(dst(), "Facture"), QStringList({"F1"}));
    EXPECT_EQ(converted(Factures), 1); // counted before its links
}

/// A sample Forteman V7 file into the Vantor V9 template: every document comes across.
class SalesDocumentsOnRealSchemas : public SalesDocumentsTest
{
};

TEST_F(SalesDocumentsOnRealSchemas, FortemanV7DocumentsComeAcrossWhole)
{
    editions::CompanyFileOptions o;
    o.userFields.push_back(
        {"Facture", "Chantier", dao::dbText, 20, Variant(QStringLiteral("Lyon 3e"))});
    const auto file =
        editions::BuildCompanyFile(folder.file("Fort7"), editions::Edition::FortemanV7, o);
    const QString templates = folder.file("BaseQOR9");
    editions::BuildTemplate(templates, editions::Edition::VantorV9);
    state.BaseSource->Close();
    state.BaseCible->Close();
    state.BaseSource =
        dao::DBEngine().Workspaces(0).OpenDatabase(file.database, Variant(), Variant(true));
    state.BaseCible = dao::DBEngine().Workspaces(0).OpenDatabase(
        QDir(templates).filePath(editions::DatabaseFileName(editions::Edition::VantorV9)));
    state.VersionOrigine = file.version;

    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        state.TabEtapes[size_t(m->step)].NbTot = count(src(), m->from.header);
        EXPECT_GT(state.TabEtapes[size_t(m->step)].NbTot, 0);
        EXPECT_TRUE(m->convert(m->step, src(), dst(), state));
        EXPECT_EQ(converted(*m), state.TabEtapes[size_t(m->step)].NbTot);
        EXPECT_EQ(count(dst(), m->to.lines), count(src(), m->from.lines));
        EXPECT_EQ(count(dst(), m->to.sections), count(src(), m->from.sections));
    }
    EXPECT_TRUE(box.shown.empty()) << messages();
    EXPECT_EQ(count(dst(), "BL"), count(src(), "BL"));

    auto facture = dst().OpenRecordset("SELECT * FROM Facture WHERE Code='F0001'");
    EXPECT_EQ(facture->Fields("Comptoir").Value(), Variant(true));
    EXPECT_EQ(facture->Fields("Chantier").Value(), Variant(QStringLiteral("Lyon 3e")));
    EXPECT_EQ(facture->Fields("Ville_Chant").Value(), Variant(QStringLiteral("Francheville")));
    EXPECT_EQ(styleLines(runtime::CStr(facture->Fields("Polices").Value())).size(), 10);
    auto ligne = dst().OpenRecordset("SELECT * FROM DevisLigne WHERE Code='D0001' AND NumLig=3");
    EXPECT_EQ(ligne->Fields("Type").Value(), Variant(QStringLiteral("a")));
    EXPECT_EQ(ligne->Fields("PV").Value(), Variant(100.0));
    EXPECT_EQ(ligne->Fields("PvActua").Value(), Variant(100.0));
}

} // namespace
