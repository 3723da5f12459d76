#include "conversions/fortem_qor/job_sites.h"

#include "fortem_qor_fixture.h"

#include <map>
#include <utility>
#include <vector>

namespace
{

using namespace fortem_qor_test;
using dao::dbDate;
using dao::dbMemo;
using dao::dbText;
using fortem_qor::CopieChantiers;

constexpr qint16 Step = 31;
const Variant Null = Variant::null();

using Row = std::vector<std::pair<const char *, Variant>>;

void addRow(dao::Database &db, const QString &table, const Row &row)
{
    auto rs = db.OpenRecordset(table);
    rs->AddNew();
    for (const auto &[field, value] : row)
        rs->Fields(field).SetValue(value);
    rs->Update();
}

Variant date(int year, int month, int day)
{
    return Variant(runtime::DateSerial(year, month, day));
}

Variant text(const char *s)
{
    return Variant(QString::fromUtf8(s));
}

/// The field of the record of `table` whose Code is `code`.
Variant valueOf(dao::Database &db, const QString &table, const QString &code, const char *field)
{
    auto rs = db.OpenRecordset(table);
    rs->SetIndex("Code");
    rs->Seek("=", {Variant(code)});
    if (rs->NoMatch())
        return Variant(QStringLiteral("<no record>"));
    return rs->Fields(field).Value();
}

/// The old jobs with the quotes and invoices they were made from, beside the job sites, the
/// converted customers and the converted documents of the new edition.
class CopieChantiersTest : public ContractorRun
{
protected:
    /// Below 1.4.0 the documents have no work date.
    bool withDateTrav = true;
    int nomClientSize = 40;

    int fieldSize(const char *field) const
    {
        const QByteArray name(field);
        if (name == "NomClient")
            return nomClientSize;
        return name == "TelClient" || name == "FaxClient" ? 14 : 40;
    }

    void build()
    {
        createTable(src(), "Suivi",
                    {{"Code", dbText, 8, true, nullptr, true},
                     {"Nom", dbText, 40, false, nullptr, true},
                     {"CodeClient", dbText, 8, false, nullptr, true},
                     {"DateCreation", dbDate},
                     {"TypeSupport", dbText, 1, false, nullptr, true},
                     {"Support", dbMemo, 0, false, nullptr, true}},
                    {{"Code", "Code", true}});
        for (const char *table : {"Devis", "Facture"}) {
            std::vector<dao_test::FieldSpec> fields = {
                {"Code", dbText, 8, true, nullptr, true},
                {"AdrTrav", dbText, 40, false, nullptr, true},
                {"AdrSuiteTrav", dbText, 40, false, nullptr, true},
                {"CPTrav", dbText, 10, false, nullptr, true},
                {"VilleTrav", dbText, 40, false, nullptr, true}};
            if (withDateTrav)
                fields.push_back({"DateTrav", dbDate});
            createTable(src(), table, fields, {{"Code", "Code", true}});
        }
        std::vector<dao_test::FieldSpec> site = {{"Code", dbText, 8, true, nullptr, true},
                                                 {"Nom", dbText, 40, false, "\"\"", true},
                                                 {"CodeClient", dbText, 8, false, "\"\"", true},
                                                 {"DateDebut", dbDate}};
        for (const char *field :
             {"CiviliteClient", "NomClient", "InterlocClient", "AdrClient", "SuiteAdrClient",
              "CPClient", "VilleClient", "TelClient", "FaxClient", "adrchantier",
              "Suiteadrchantier", "cpchantier", "VilleChantier"})
            site.push_back({field, dbText, fieldSize(field), false, "\"\"", true});
        createTable(dst(), "ChantierDef", site, {{"Code", "Code", true}});
        std::vector<dao_test::FieldSpec> customer = {{"Code", dbText, 8, true, nullptr, true}};
        for (const char *field :
             {"Civilite", "Nom", "Interloc", "Adr", "SuiteAdr", "CP", "Ville", "Tel", "Fax"})
            customer.push_back({field, dbText, 40, false, nullptr, true});
        createTable(dst(), "ClientDef", customer, {{"Code", "Code", true}});
        createTable(dst(), "Devis",
                    {{"Code", dbText, 8, true, nullptr, true},
                     {"CodeChantier", dbText, 8, false, nullptr, true}},
                    {{"Code", "Code", true}});
        createTable(dst(), "Facture",
                    {{"Code", dbText, 8, true, nullptr, true},
                     {"CodeChantier", dbText, 8, false, nullptr, true},
                     {"DevOrig", dbText, 8, false, nullptr, true}},
                    {{"Code", "Code", true}});
    }

    void job(const char *code, const Variant &customer, const Variant &created, const char *kind,
             const Variant &support)
    {
        addRow(src(), "Suivi",
               {{"Code", text(code)},
                {"Nom", Variant(QStringLiteral("Chantier ") + code)},
                {"CodeClient", customer},
                {"DateCreation", created},
                {"TypeSupport", text(kind)},
                {"Support", support}});
    }
    /// A source quote or invoice with its work site "<street>", "Bât. <code>", "69000", "Lyon".
    void sourceDocument(const char *table, const char *code, const char *street,
                        const Variant &workDate = Null)
    {
        Row row = {{"Code", text(code)},
                   {"AdrTrav", text(street)},
                   {"AdrSuiteTrav", Variant(QStringLiteral("Bât. ") + code)},
                   {"CPTrav", text("69000")},
                   {"VilleTrav", text("Lyon")}};
        if (withDateTrav)
            row.emplace_back("DateTrav", workDate);
        addRow(src(), table, row);
    }
    void convertedDocument(const char *table, const char *code, const Variant &job = text(""),
                           const Variant &fromQuote = text(""))
    {
        Row row = {{"Code", text(code)}, {"CodeChantier", job}};
        if (QByteArray(table) == "Facture")
            row.emplace_back("DevOrig", fromQuote);
        addRow(dst(), table, row);
    }
    bool run() { return CopieChantiers(Step, src(), dst(), state); }
    Variant site(const char *code, const char *field)
    {
        return valueOf(dst(), "ChantierDef", QString::fromLatin1(code), field);
    }
    Variant jobOf(const char *table, const char *code)
    {
        return valueOf(dst(), QString::fromLatin1(table), QString::fromLatin1(code),
                       "CodeChantier");
    }
};

TEST_F(CopieChantiersTest, JobSitesTakeTheirCustomerFromTheConvertedCustomers)
{
    build();
    addRow(dst(), "ClientDef",
           {{"Code", text("C001")},
            {"Civilite", text("M.")},
            {"Nom", text("Dupont")},
            {"Interloc", text("Jean Dupont")},
            {"Adr", text("3 place Bellecour")},
            {"SuiteAdr", Null},
            {"CP", text("69002")},
            {"Ville", text("Lyon")},
            {"Tel", text("04 72 00 00 02 poste 12")},
            {"Fax", Null}});
    job("S1", text("C001"), date(2009, 2, 3), "A", text(""));
    job("S2", text("C999"), date(2009, 2, 4), "A", text(""));
    job("S3", text(""), Null, "A", text(""));
    job("S4", Null, Null, "A", text(""));
    openSourceReadOnly();
    state.VersionOrigine = 70000;
    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();

    const struct {
        const char *job;
        const char *field;
        Variant expected;
    } cases[] = {
        {"S1", "Nom", text("Chantier S1")},
        {"S1", "CodeClient", text("C001")},
        {"S1", "DateDebut", date(2009, 2, 3)},
        {"S1", "CiviliteClient", text("M.")},
        {"S1", "NomClient", text("Dupont")},
        {"S1", "InterlocClient", text("Jean Dupont")},
        {"S1", "AdrClient", text("3 place Bellecour")},
        {"S1", "SuiteAdrClient", Null},
        {"S1", "CPClient", text("69002")},
        {"S1", "VilleClient", text("Lyon")},
        {"S1", "TelClient", text("04 72 00 00 02")}, // cut to the job site's size
        {"S1", "FaxClient", Null},
        // An unknown customer leaves a blank name and nothing else of a customer.
        {"S2", "CodeClient", text("C999")},
        {"S2", "NomClient", text(" ")},
        {"S2", "VilleClient", text("")},
        {"S2", "DateDebut", date(2009, 2, 4)},
        // No customer at all: a blank code and a blank name.
        {"S3", "CodeClient", text(" ")},
        {"S3", "NomClient", text(" ")},
        {"S3", "DateDebut", Null},
        {"S4", "CodeClient", text(" ")},
        {"S4", "NomClient", text(" ")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(site(c.job, c.field), c.expected) << c.job << " " << c.field;
    EXPECT_EQ(codes(dst(), "ChantierDef"), QStringList({"S1", "S2", "S3", "S4"}));
}

/// The same jobs and documents at a data version below 1.4.0 and from it on.
class DocumentList : public CopieChantiersTest, public testing::WithParamInterface<qint32>
{
protected:
    bool withAddress() const { return GetParam() >= fortem_qor::VersionAdresseChantier; }
};

TEST_P(DocumentList, LinksEveryConvertedDocumentAndTakesTheFirstSourceOneForTheSite)
{
    withDateTrav = withAddress();
    build();
    // A leading tab is dropped; the first code the source has gives the site.
    job("S1", text(""), date(2009, 2, 3), "D", text("\tD001\tD002"));
    sourceDocument("Devis", "D001", "1 rue Un", date(2009, 2, 10));
    sourceDocument("Devis", "D002", "2 rue Deux");
    convertedDocument("Devis", "D001");
    convertedDocument("Devis", "D002");
    // The first code is missing from the source: the second gives the site, the first still
    // gets its link.
    job("S2", text(""), date(2009, 2, 4), "D", text("\tD003\tD004"));
    sourceDocument("Devis", "D004", "4 rue Quatre");
    convertedDocument("Devis", "D003");
    // Invoices, no leading tab, no creation date: the invoice's work date starts the job.
    job("S3", text(""), Null, "F", text("F001\tF002\t"));
    sourceDocument("Facture", "F001", "1 avenue Une", date(2009, 3, 1));
    sourceDocument("Facture", "F002", "2 avenue Deux", date(2009, 3, 2));
    convertedDocument("Facture", "F001");
    convertedDocument("Facture", "F002");
    // Neither a creation date nor a work date: today.
    job("S4", text(""), Null, "D", text("D005"));
    sourceDocument("Devis", "D005", "5 rue Cinq");
    // No document found in the source: the empty creation date stays.
    job("S5", text(""), Null, "D", text("\tD006"));
    convertedDocument("Devis", "D006");
    // Other kinds of support are not walked.
    job("S6", text(""), date(2009, 2, 6), "A", text("F003"));
    sourceDocument("Facture", "F003", "3 avenue Trois", date(2009, 3, 3));
    convertedDocument("Facture", "F003");
    openSourceReadOnly();
    state.VersionOrigine = GetParam();

    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();

    const struct {
        const char *table;
        const char *code;
        const char *job;
    } links[] = {{"Devis", "D001", "S1"},   {"Devis", "D002", "S1"},   {"Devis", "D003", "S2"},
                 {"Facture", "F001", "S3"}, {"Facture", "F002", "S3"}, {"Devis", "D006", "S5"},
                 {"Facture", "F003", ""}};
    for (const auto &l : links)
        EXPECT_EQ(jobOf(l.table, l.code), text(l.job)) << l.code;

    const struct {
        const char *job;
        const char *street; // "" when the site gets no address
        const char *more;
        Variant start;
    } sites[] = {
        {"S1", "1 rue Un", "Bât. D001", date(2009, 2, 3)},
        {"S2", "4 rue Quatre", "Bât. D004", date(2009, 2, 4)},
        {"S3", "1 avenue Une", "Bât. F001", withAddress() ? date(2009, 3, 1) : Null},
        {"S4", "5 rue Cinq", "Bât. D005", withAddress() ? Variant(runtime::Today()) : Null},
        {"S5", "", "", Null},
        {"S6", "", "", date(2009, 2, 6)},
    };
    for (const auto &s : sites) {
        SCOPED_TRACE(s.job);
        const bool address = withAddress() && *s.street;
        EXPECT_EQ(site(s.job, "adrchantier"), text(address ? s.street : ""));
        EXPECT_EQ(site(s.job, "Suiteadrchantier"), text(address ? s.more : ""));
        EXPECT_EQ(site(s.job, "cpchantier"), text(address ? "69000" : ""));
        EXPECT_EQ(site(s.job, "VilleChantier"), text(address ? "Lyon" : ""));
        EXPECT_EQ(site(s.job, "DateDebut"), s.start);
    }
}

INSTANTIATE_TEST_SUITE_P(CopieChantiers, DocumentList, testing::Values(13999, 14000),
                         [](const auto &info) { return "Version" + std::to_string(info.param); });

TEST_F(CopieChantiersTest, InvoicesMadeFromALinkedQuoteTakeItsJob)
{
    build();
    job("S1", text(""), date(2009, 2, 3), "D", text("D001"));
    sourceDocument("Devis", "D001", "1 rue Un");
    convertedDocument("Devis", "D001");
    convertedDocument("Devis", "D007", text("S7"));
    convertedDocument("Devis", "D008", text("  "));
    const struct {
        const char *invoice;
        Variant job;
        Variant fromQuote;
        Variant expected;
    } invoices[] = {
        {"FA", text(""), text("D001"), text("S1")},   // linked by this run's walk
        {"FB", text("S9"), text("D001"), text("S9")}, // an invoice's own job stays
        {"FC", text("  "), text("D007"), text("S7")}, // blanks are no job
        {"FD", Null, text("D007"), text("S7")},
        {"FE", text(""), text("D008"), text("")}, // the quote has no job either
        {"FF", text(""), text("  "), text("")},   // made from no quote
        {"FG", text(""), Null, text("")},
        {"FH", text(""), text("D999"), text("")}, // the quote is not there
    };
    for (const auto &i : invoices)
        convertedDocument("Facture", i.invoice, i.job, i.fromQuote);
    openSourceReadOnly();

    for (qint32 version : {13999, 14000}) {
        SCOPED_TRACE(version);
        dst().Execute("DELETE * FROM ChantierDef");
        state.VersionOrigine = version;
        EXPECT_TRUE(run());
        for (const auto &i : invoices) {
            const Variant expected = version < 14000 ? i.job : i.expected;
            EXPECT_EQ(jobOf("Facture", i.invoice), expected) << i.invoice;
        }
    }
    EXPECT_TRUE(box.shown.empty()) << box.texts().join("|").toStdString();
}

TEST_F(CopieChantiersTest, WithoutJobsTheInvoicesStillTakeTheirQuotesJob)
{
    build();
    convertedDocument("Devis", "D001", text("S1"));
    convertedDocument("Facture", "F001", text(""), text("D001"));
    openSourceReadOnly();
    state.VersionOrigine = 14000;
    state.TabEtapes[Step].NbTot = 6;
    state.TabEtapes[Step].NbConv = 4;
    EXPECT_TRUE(run());
    EXPECT_EQ(jobOf("Facture", "F001"), text("S1"));
    EXPECT_EQ(count(dst(), "ChantierDef"), 0);
    // An empty source clears the step's count and fills the bar.
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 0);
    EXPECT_EQ(menu.bar, (std::vector<std::pair<qint32, qint32>>{{0, 6}, {1, 1}}));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieChantiersTest, CountsNothingPerJob)
{
    build();
    job("S1", text(""), date(2009, 2, 3), "A", text(""));
    job("S2", text(""), date(2009, 2, 3), "A", text(""));
    openSourceReadOnly();
    state.VersionOrigine = 14000;
    state.TabEtapes[Step].NbTot = 6;
    state.TabEtapes[Step].NbConv = 4;
    EXPECT_TRUE(run());
    EXPECT_EQ(count(dst(), "ChantierDef"), 2);
    EXPECT_EQ(state.TabEtapes[Step].NbConv, 4);
    EXPECT_EQ(menu.bar, (std::vector<std::pair<qint32, qint32>>{{0, 6}}));
    // No invoice at all: the final pass has nothing to walk.
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(CopieChantiersTest, ADuplicateJobIsPassedOverKeepingItsLinks)
{
    build();
    addRow(dst(), "ChantierDef", {{"Code", text("S1")}, {"Nom", text("Déjà là")}});
    job("S1", text(""), date(2009, 2, 3), "D", text("D001"));
    job("S2", text(""), date(2009, 2, 4), "D", text("D002"));
    convertedDocument("Devis", "D001");
    convertedDocument("Devis", "D002");
    openSourceReadOnly();
    state.VersionOrigine = 14000;
    EXPECT_TRUE(run());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(site("S1", "Nom"), text("Déjà là"));
    EXPECT_EQ(site("S2", "Nom"), text("Chantier S2"));
    EXPECT_EQ(jobOf("Devis", "D001"), text("S1"));
    EXPECT_EQ(jobOf("Devis", "D002"), text("S2"));
}

TEST_F(CopieChantiersTest, AnErrorIsShownAndEndsTheConversionBeforeTheFinalPass)
{
    // A customer name longer than the job site's field cannot be stored.
    nomClientSize = 5;
    build();
    addRow(dst(), "ClientDef", {{"Code", text("C002")}, {"Nom", text("Durand et fils")}});
    job("S1", text(""), date(2009, 2, 3), "A", text(""));
    job("S2", text("C002"), date(2009, 2, 4), "A", text(""));
    job("S3", text(""), date(2009, 2, 5), "A", text(""));
    convertedDocument("Devis", "D001", text("S1"));
    convertedDocument("Facture", "F001", text(""), text("D001"));
    openSourceReadOnly();
    state.VersionOrigine = 14000;

    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, fortem_qor::TitreChantiers);
    EXPECT_EQ(codes(dst(), "ChantierDef"), QStringList({"S1"}));
    EXPECT_EQ(jobOf("Facture", "F001"), text(""));
}

TEST_F(CopieChantiersTest, AMissingTableIsShownUnderTheTitle)
{
    build();
    dst().TableDefs().Delete("ChantierDef");
    job("S1", text(""), date(2009, 2, 3), "D", text("D001"));
    convertedDocument("Devis", "D001");
    openSourceReadOnly();
    state.VersionOrigine = 14000;
    EXPECT_FALSE(run());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, fortem_qor::TitreChantiers);
    EXPECT_EQ(jobOf("Devis", "D001"), text(""));
}

} // namespace
