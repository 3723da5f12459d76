#include "conversions/solane/documents_vantor.h"

#include "editions/company_files.h"
#include "platform/dao/dao.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/temp_folder.h"
#include "toolkit/style_list.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace
{

using editions::Edition;
using runtime::Variant;

using Values = std::vector<std::pair<const char *, Variant>>;
const Variant Null = Variant::null();
const QString CrLf = QStringLiteral("\r\n");

/// The tables of one kind of document.
struct DocumentTables {
    const char *header;
    const char *lines;
    const char *sections;
};

struct Member {
    const char *name;
    solane::ConversionSolane convert;
    qint16 step;
    DocumentTables from;
    DocumentTables to;
    QString title;
    bool invoice;
};

const Member Devis{"quotes",
                   solane::CopieDevisSolVantor,
                   18,
                   {"Devis", "DevisLigne", "DevisPoste"},
                   {"Devis", "DevisLigne", "DevisPoste"},
                   QStringLiteral("Copie Devis"),
                   false};
const Member BonsLivraison{"delivery notes",
                           solane::CopieBonsLivraisonSolVantor,
                           20,
                           {"BLCli", "BLCliLigne", "BLCliPoste"},
                           {"BonLivraison", "BonLivraisonLigne", "BonLivraisonPoste"},
                           QStringLiteral("Copie Bon de livraison"),
                           false};
const Member Factures{"invoices",
                      solane::CopieFacturesSolVantor,
                      21,
                      {"Facture", "FactureLigne", "FacturePoste"},
                      {"Facture", "FactureLigne", "FacturePoste"},
                      QStringLiteral("Copie Factures"),
                      true};
const Member *const members[] = {&Devis, &BonsLivraison, &Factures};

/// The progress members over the run's step table, recording the bar. A stop is raised where
/// the test asks: once the converted count reaches `stopAtCount` (where the window answers it),
/// or once the bar reaches `stopAtBar` (to show each loop's own test of the flag).
class Menu final : public framework::Progress
{
public:
    explicit Menu(framework::RunState &state) : state_(state) {}

    void SetProgress(qint32 value, qint32 total) override
    {
        bar.emplace_back(value, total);
        if (stopAtBar && value == *stopAtBar)
            state_.ConversionInterrompue = true;
    }
    void NbConvertis(qint16 step, qint32 count) override
    {
        state_.TabEtapes.at(size_t(step)).NbConv = count;
        if (stopAtCount && count == *stopAtCount)
            state_.ConversionInterrompue = true;
    }
    qint32 NbTot(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbTot; }
    qint32 NbConv(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbConv; }

    /// The bar's positions after the start.
    std::vector<qint32> positions() const
    {
        std::vector<qint32> p;
        for (size_t k = 1; k < bar.size(); ++k)
            p.push_back(bar[k].first);
        return p;
    }

    std::vector<std::pair<qint32, qint32>> bar;
    std::optional<qint32> stopAtCount;
    std::optional<qint32> stopAtBar;

private:
    framework::RunState &state_;
};

/// A craftsman company file with empty tables (or its sample rows) and the Vantor V9 template
/// it is converted into, both open as the craftsman driver opens them.
class DocumentsVantor : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    framework::RunState state;
    Menu menu{state};
    testing_support::FakeMessageBox box;
    std::unique_ptr<dao::Database> source;
    std::unique_ptr<dao::Database> cible;

    DocumentsVantor()
    {
        state.FrmMenu = &menu;
        state.FamilleOrigine = 1;
        state.CodeDestination = solane::DestinationVantor;
    }
    ~DocumentsVantor() override { runtime::Err().Clear(); }

    /// Builds the two bases in the sub-folder `name` of the test's folder.
    void build(Edition edition = Edition::SolaneV7, bool rows = false,
               const QString &name = QStringLiteral("Run"))
    {
        editions::CompanyFileOptions options;
        options.rows = rows;
        const QString run = folder.file(name) + QLatin1Char('/');
        const editions::CompanyFile made =
            editions::BuildCompanyFile(run + QStringLiteral("Source"), edition, options);
        const QString staged = run + QStringLiteral("Qor");
        QDir().mkpath(staged);
        editions::BuildTemplate(staged, Edition::VantorV9);
        state.CodeOrigine = editions::Code(edition);
        state.VersionOrigine = made.version;
        auto &ws = dao::DBEngine().Workspaces(0);
        source = ws.OpenDatabase(made.database);
        cible = ws.OpenDatabase(staged + QStringLiteral("/Tecmo.mdb"));
    }

    /// Runs the member under its step as the craftsman sequence does: the step's total is the
    /// count of source headers and its converted count starts at 0.
    bool run(const Member &m)
    {
        framework::InfoEtape &etape = state.TabEtapes[size_t(m.step)];
        etape.NbTot = count(*source, m.from.header);
        etape.NbConv = 0;
        menu.bar.clear();
        return m.convert(m.step, *source, *cible, state);
    }
    qint32 converted(const Member &m) const { return state.TabEtapes[size_t(m.step)].NbConv; }

    static void add(dao::Database &db, const char *table, const Values &values)
    {
        auto rs = db.OpenRecordset(QString::fromLatin1(table));
        rs->AddNew();
        for (const auto &[field, value] : values)
            rs->Fields(field).SetValue(value);
        rs->Update();
    }
    void header(const Member &m, const char *code, Values values = {})
    {
        values.insert(values.begin(), {"Code", Variant(code)});
        add(*source, m.from.header, values);
    }
    void line(const Member &m, const char *code, qint16 numLig, Values values = {})
    {
        values.insert(values.begin(), {{"Code", Variant(code)}, {"NumLig", Variant(numLig)}});
        add(*source, m.from.lines, values);
    }
    void section(const Member &m, const char *code, qint16 numLig, Values values = {})
    {
        values.insert(values.begin(), {{"Code", Variant(code)}, {"NumLig", Variant(numLig)}});
        add(*source, m.from.sections, values);
    }

    static qint32 count(dao::Database &db, const QString &table, const QString &where = {})
    {
        auto rs =
            db.OpenRecordset(QStringLiteral("SELECT * FROM ") + table +
                             (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        return rs->RecordCount();
    }
    /// A field of the record of `code` (and line `numLig`) in a table of the new base.
    Variant got(const char *table, const char *code, const char *field,
                std::optional<int> numLig = std::nullopt)
    {
        QString sql = QStringLiteral("SELECT * FROM %1 WHERE Code = '%2'")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(code));
        if (numLig)
            sql += QStringLiteral(" AND NumLig = %1").arg(*numLig);
        auto rs = cible->OpenRecordset(sql);
        if (rs->EOF()) {
            ADD_FAILURE() << "no record " << code << " in " << table;
            return Variant();
        }
        return rs->Fields(field).Value();
    }
    QString text(const char *table, const char *code, const char *field,
                 std::optional<int> numLig = std::nullopt)
    {
        const Variant v = got(table, code, field, numLig);
        return v.isNull() ? QStringLiteral("<Null>") : runtime::CStr(v);
    }
};

/// A style list as files before version 9 hold it: `n` lines, line k in font "Old<k>".
QString oldStyles(int n)
{
    QString s;
    for (int k = 0; k < n; ++k) {
        toolkit::StyleLigne style;
        style.Type = k < 2 ? QStringLiteral("T") : QString();
        style.Niveau = QString::number(k + 1);
        style.Name = QStringLiteral("Old%1").arg(k);
        style.Size = 10;
        style.Bold = true;
        s += toolkit::TexteStyle(style) + CrLf;
    }
    return s;
}

QStringList linesOf(const QString &polices)
{
    QStringList lines = polices.split(CrLf);
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends with CR LF";
    return lines;
}

TEST_F(DocumentsVantor, CarriesEachDocumentWithItsLinesAndSectionsInEuros)
{
    build();
    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        const Values address = {{"AdrTrav", Variant("14 rue de la Paix")},
                                {"AdrSuiteTrav", Variant("Bât. B")},
                                {"CPTrav", Variant("42000")},
                                {"VilleTrav", Null}};
        Values first = {{"CalculEuro", Variant(false)},
                        {"DossierEuro", Variant(false)},
                        {"TotalHT", Variant(150.0)},
                        {"Polices", Variant(oldStyles(6))}};
        first.insert(first.end(), address.begin(), address.end());
        Values second = {{"CalculEuro", Variant(true)}};
        if (m->invoice) {
            first.insert(
                first.end(),
                {{"RG", Variant(0.0)}, {"DevOrig", Variant("")}, {"Avoir", Variant(false)}});
            second.insert(
                second.end(),
                {{"RG", Variant(0.0)}, {"DevOrig", Variant("D9")}, {"Avoir", Variant(false)}});
        }
        header(*m, "D1", first);
        header(*m, "D2", second);

        struct LineCase {
            const char *type;
            Variant pvEuro;
            Variant pvNetEuro;
            const char *expectedType;
            Variant pv; // quotes and delivery notes: rounded to the cent
            Variant pvNet;
            Variant pvInvoice; // invoices: as stored
            Variant pvNetInvoice;
        };
        const LineCase lines[] = {
            {"A", Variant(12.345), Variant(7.456), "a", Variant(12.35), Variant(7.46),
             Variant(12.345), Variant(7.456)},
            {"a", Variant(1.005), Variant(1.005), "a", Variant(1.01), Variant(1.01), Variant(1.005),
             Variant(1.005)},
            {"M", Variant(-12.345), Variant(-12.345), "M", Variant(-12.34), Variant(-12.34),
             Variant(-12.345), Variant(-12.345)},
            // A line written before the euro columns existed has no euro price to round.
            {"T", Null, Null, "T", Null, Null, Null, Null},
            {"F", Variant(0.0), Variant(0.0), "F", Variant(0.0), Variant(0.0), Variant(0.0),
             Variant(0.0)},
        };
        qint16 numLig = 0;
        for (const LineCase &l : lines) {
            Values values = {{"Type", Variant(l.type)},
                             {"PV", Variant(80.98)},
                             {"PvNet", Variant(80.98)},
                             {"PvEuro", l.pvEuro},
                             {"PvNetEuro", l.pvNetEuro}};
            if (m->invoice)
                values.insert(values.end(), {{"Remise", Variant(5.0)},
                                             {"QteOrig", Variant(2.0)},
                                             {"PvOrig", Variant(9.5)}});
            line(*m, "D1", ++numLig, values);
        }
        // Lines of a document the source has no header for stay behind.
        line(*m, "D10", 1, {{"Type", Variant("F")}});
        section(*m, "D1", 1, {{"CompteRemise", Variant("709000")}, {"CompteMajoration", Null}});
        section(*m, "D1", 2, {{"CompteMajoration", Variant("708500")}});

        EXPECT_TRUE(run(*m));

        EXPECT_EQ(box.texts(), QStringList());
        EXPECT_EQ(converted(*m), 2);
        // The bar moves once per header, line and section saved: 1 + 5 + 2, then 1.
        EXPECT_EQ(menu.bar.front(), std::make_pair(0, 2));
        EXPECT_EQ(menu.positions(), (std::vector<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

        for (const char *code : {"D1", "D2"}) {
            EXPECT_EQ(got(m->to.header, code, "CalculEuro"), Variant(true)) << code;
            EXPECT_EQ(got(m->to.header, code, "DossierEuro"), Variant(true)) << code;
        }
        EXPECT_EQ(text(m->to.header, "D1", "Adr_Chant"), QStringLiteral("14 rue de la Paix"));
        EXPECT_EQ(text(m->to.header, "D1", "AdrSuite_Chant"), QStringLiteral("Bât. B"));
        EXPECT_EQ(text(m->to.header, "D1", "CP_Chant"), QStringLiteral("42000"));
        EXPECT_EQ(text(m->to.header, "D1", "Ville_Chant"), QStringLiteral("<Null>"));
        EXPECT_EQ(linesOf(text(m->to.header, "D1", "Polices")).size(), 10);
        EXPECT_EQ(text(m->to.header, "D2", "Polices"), QString());

        numLig = 0;
        for (const LineCase &l : lines) {
            SCOPED_TRACE(++numLig);
            EXPECT_EQ(text(m->to.lines, "D1", "Type", numLig), QString::fromLatin1(l.expectedType));
            const Variant pv = m->invoice ? l.pvInvoice : l.pv;
            const Variant pvNet = m->invoice ? l.pvNetInvoice : l.pvNet;
            EXPECT_EQ(got(m->to.lines, "D1", "PV", numLig), pv);
            EXPECT_EQ(got(m->to.lines, "D1", "PvNet", numLig), pvNet);
            EXPECT_EQ(got(m->to.lines, "D1", "PvActua", numLig), pvNet);
            if (m->invoice) {
                EXPECT_EQ(got(m->to.lines, "D1", "Remise", numLig), Variant(0.0));
                EXPECT_EQ(text(m->to.lines, "D1", "DevOrig", numLig), QString());
                EXPECT_EQ(got(m->to.lines, "D1", "QtePrev", numLig), Variant(2.0));
                EXPECT_EQ(got(m->to.lines, "D1", "PvPrev", numLig), Variant(9.5));
            }
        }
        EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.lines)), 5);
        for (int numSection : {1, 2}) {
            EXPECT_EQ(text(m->to.sections, "D1", "CompteRemise", numSection), QString());
            EXPECT_EQ(text(m->to.sections, "D1", "CompteMajoration", numSection), QString());
        }
        if (m->invoice) {
            EXPECT_EQ(got(m->to.header, "D1", "TotalActua"), Variant(150.0));
            EXPECT_EQ(got(m->to.header, "D1", "Comptoir"), Variant(true));
            EXPECT_EQ(got(m->to.header, "D2", "Comptoir"), Variant(false));
        }
    }
}

TEST_F(DocumentsVantor, RebuildsTheStyleListIntoTheTenStylesOfTheNewEdition)
{
    build();
    toolkit::EtatPolices defaults;
    toolkit::InitPolicesDefaut(defaults);
    const QString blank = toolkit::TexteStyle(toolkit::StyleLigne{});
    const auto level = [&](int k) { return toolkit::TexteStyle(defaults.TabPolicesDefaut[k]); };
    const QStringList six = linesOf(oldStyles(6));
    const QStringList twelve = linesOf(oldStyles(12));
    const QStringList three = linesOf(oldStyles(3));

    struct Case {
        const char *code;
        Variant polices;
        QStringList expected; // empty: the list stays as copied
    };
    const Case cases[] = {
        // Sections 1 and 2 stay, sections 3 to 6 take the defaults, the old entries 2 to 5
        // (work components, subtotal, plain element) move to 6 to 9.
        {"SIX",
         Variant(oldStyles(6)),
         {six[0], six[1], level(2), level(3), level(4), level(5), six[2], six[3], six[4], six[5]}},
        // Only the first ten lines are kept before the move.
        {"DOUZE",
         Variant(oldStyles(12)),
         {twelve[0], twelve[1], level(2), level(3), level(4), level(5), twelve[2], twelve[3],
          twelve[4], twelve[5]}},
        // Missing lines move as blank styles.
        {"TROIS",
         Variant(oldStyles(3)),
         {three[0], three[1], level(2), level(3), level(4), level(5), three[2], blank, blank,
          blank}},
        {"VIDE", Variant(""), {}},
        {"NULL", Null, {}},
    };
    for (const Case &c : cases)
        header(Devis, c.code, {{"Polices", c.polices}});

    EXPECT_TRUE(run(Devis));

    EXPECT_EQ(converted(Devis), 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const Variant polices = got("Devis", c.code, "Polices");
        if (c.expected.isEmpty())
            EXPECT_EQ(polices, c.polices.isNull() ? Null : Variant(""));
        else
            EXPECT_EQ(linesOf(runtime::CStr(polices)), c.expected);
    }
}

TEST_F(DocumentsVantor, MarksCounterSalesAndGivesEveryLineItsInvoicesOrigin)
{
    build();
    struct Case {
        const char *code;
        Variant rg;
        Variant devOrig;
        Variant avoir;
        bool comptoir;
    };
    const Case cases[] = {
        {"F1", Variant(0.0), Variant(""), Variant(false), true},
        {"F2", Variant(0.0), Variant(""), Variant(true), false},  // a credit note
        {"F3", Variant(5.0), Variant(""), Variant(false), false}, // a retention
        {"F4", Variant(0.0), Variant("D9"), Variant(false), false},
        {"F5", Variant(0.0), Variant(""), Null, false},
        {"F6", Null, Variant(""), Variant(false), false},
        // No origin quote at all: as an empty one, and the invoices after it still come.
        {"F7", Variant(0.0), Null, Variant(false), true},
    };
    for (const Case &c : cases) {
        header(
            Factures, c.code,
            {{"RG", c.rg}, {"DevOrig", c.devOrig}, {"Avoir", c.avoir}, {"TotalHT", Variant(42.0)}});
        line(Factures, c.code, 1, {{"DevOrig", Variant("XX")}, {"PvEuro", Variant(1.0)}});
        line(Factures, c.code, 2, {{"DevOrig", Null}, {"PvEuro", Variant(2.0)}});
    }

    EXPECT_TRUE(run(Factures));

    EXPECT_EQ(box.texts(), QStringList());
    EXPECT_EQ(converted(Factures), 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(got("Facture", c.code, "Comptoir"), Variant(c.comptoir));
        EXPECT_EQ(got("Facture", c.code, "TotalActua"), Variant(42.0));
        for (int numLig : {1, 2})
            EXPECT_EQ(got("FactureLigne", c.code, "DevOrig", numLig), c.devOrig);
    }
}

TEST_F(DocumentsVantor, AnEmptySourceCountsNothingAndFillsTheBar)
{
    build();
    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        state.TabEtapes[size_t(m->step)].NbConv = 7;

        EXPECT_TRUE(m->convert(m->step, *source, *cible, state));

        EXPECT_EQ(converted(*m), 0);
        EXPECT_EQ(menu.bar.back(), std::make_pair(1, 1));
        EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.header)), 0);
    }
    EXPECT_EQ(box.texts(), QStringList());
}

TEST_F(DocumentsVantor, ADuplicateKeyLeavesTheRestOfItsDocumentOut)
{
    build();
    for (const Member *m : members) {
        SCOPED_TRACE(m->name);
        // Already in the new base: the header of D2 and the second line of D3.
        add(*cible, m->to.header, {{"Code", Variant("D2")}, {"Sujet", Variant("déjà là")}});
        add(*cible, m->to.lines,
            {{"Code", Variant("D3")}, {"NumLig", Variant(qint16(2))}, {"PV", Variant(99.0)}});
        for (const char *code : {"D1", "D2", "D3", "D4"}) {
            header(*m, code, {{"Sujet", Variant("nouveau")}});
            line(*m, code, 1, {{"PvEuro", Variant(1.0)}});
        }
        line(*m, "D2", 2, {{"PvEuro", Variant(2.0)}});
        section(*m, "D2", 1);
        line(*m, "D3", 2, {{"PvEuro", Variant(2.0)}});
        line(*m, "D3", 3, {{"PvEuro", Variant(3.0)}});
        section(*m, "D3", 1);

        EXPECT_TRUE(run(*m));

        EXPECT_EQ(box.texts(), QStringList());
        EXPECT_EQ(converted(*m), 2);
        // D1 and D4 whole; D3's header and first line, saved before the refused line, stay.
        EXPECT_EQ(menu.positions(), (std::vector<qint32>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(text(m->to.header, "D2", "Sujet"), QStringLiteral("déjà là"));
        EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.lines), QStringLiteral("Code = 'D2'")),
                  0);
        EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.sections)), 0);
        EXPECT_EQ(text(m->to.header, "D3", "Sujet"), QStringLiteral("nouveau"));
        EXPECT_EQ(got(m->to.lines, "D3", "PV", 1), Variant(1.0));
        EXPECT_EQ(got(m->to.lines, "D3", "PV", 2), Variant(99.0));
        EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.lines), QStringLiteral("Code = 'D3'")),
                  2);
        for (const char *code : {"D1", "D4"})
            EXPECT_EQ(got(m->to.lines, code, "PV", 1), Variant(1.0)) << code;
    }
}

TEST_F(DocumentsVantor, AStopEndsTheRunWhereItGot)
{
    build();
    struct Case {
        const char *name;
        const Member *member;
        std::optional<qint32> stopAtCount;
        std::optional<qint32> stopAtBar;
        qint32 lines;    // lines of D1 written
        qint32 sections; // sections of D1 written
    };
    const Case cases[] = {
        // Answered once the first document is counted: the second is not begun.
        {"after a quote", &Devis, 1, {}, 3, 2},
        {"after an invoice", &Factures, 1, {}, 3, 2},
        // Raised once the header and its first line are saved: the quote's lines go on, its
        // sections do not; an invoice leaves its lines too. Either way the document counts.
        {"inside a quote", &Devis, {}, 2, 3, 0},
        {"inside a delivery note", &BonsLivraison, {}, 2, 3, 0},
        {"inside an invoice", &Factures, {}, 2, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Member &m = *c.member;
        for (auto table : {m.to.header, m.to.lines, m.to.sections})
            cible->Execute(QStringLiteral("DELETE * FROM ") + QString::fromLatin1(table));
        for (auto table : {m.from.header, m.from.lines, m.from.sections})
            source->Execute(QStringLiteral("DELETE * FROM ") + QString::fromLatin1(table));
        for (const char *code : {"D1", "D2"}) {
            header(m, code);
            for (qint16 k = 1; k <= 3; ++k)
                line(m, code, k, {{"PvEuro", Variant(1.0)}});
            section(m, code, 1);
            section(m, code, 2);
        }
        state.ConversionInterrompue = false;
        menu.stopAtCount = c.stopAtCount;
        menu.stopAtBar = c.stopAtBar;

        EXPECT_TRUE(run(m));

        EXPECT_EQ(converted(m), 1);
        EXPECT_EQ(count(*cible, QString::fromLatin1(m.to.header)), 1);
        EXPECT_EQ(count(*cible, QString::fromLatin1(m.to.lines)), c.lines);
        EXPECT_EQ(count(*cible, QString::fromLatin1(m.to.sections)), c.sections);
    }
    EXPECT_EQ(box.texts(), QStringList());
}

TEST_F(DocumentsVantor, AnErrorIsShownUnderTheConversionsTitleAndEndsIt)
{
    struct Case {
        const char *name;
        const Member *member;
        std::function<void()> spoil;
        qint32 converted; // documents written before the error, which stay
    };
    const auto withoutTable = [this](bool inSource, const char *table) {
        return [=, this] {
            (inSource ? source : cible)->TableDefs().Delete(QString::fromLatin1(table));
        };
    };
    const Case cases[] = {
        {"quotes without their lines", &Devis, withoutTable(true, "DevisLigne"), 0},
        {"delivery notes without their lines", &BonsLivraison, withoutTable(true, "BLCliLigne"), 0},
        {"invoices without their lines", &Factures, withoutTable(true, "FactureLigne"), 0},
        {"a new base without invoice sections", &Factures, withoutTable(false, "FacturePoste"), 0},
        {"a style list that does not read", &Devis,
         [this] {
             header(Devis, "D2", {{"Polices", Variant("Forecolor:rouge/")}});
             header(Devis, "D3");
         },
         1},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(Edition::SolaneV7, false, QString::number(++k));
        box.shown.clear();
        const Member &m = *c.member;
        header(m, "D1");
        c.spoil();

        EXPECT_FALSE(run(m));

        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown.front().title, m.title);
        EXPECT_TRUE(box.shown.front().text.startsWith(QStringLiteral("!#Erreur ")));
        EXPECT_EQ(converted(m), c.converted);
        EXPECT_EQ(count(*cible, QString::fromLatin1(m.to.header)), c.converted);
        EXPECT_EQ(runtime::Err().Number, 0);
    }
}

TEST_F(DocumentsVantor, ConvertsTheSampleDocumentsOfEachCraftsmanEdition)
{
    struct Case {
        Edition edition;
        std::vector<const Member *> members; // the steps the sequence runs for it
    };
    const Case cases[] = {
        {Edition::SolaneV1, {&Devis, &Factures}},
        {Edition::SolaneV7, {&Devis, &BonsLivraison, &Factures}},
        {Edition::EditionSolaneV8, {&Devis, &BonsLivraison, &Factures}},
    };
    for (const Case &c : cases) {
        const QString label = editions::Info(c.edition).label;
        SCOPED_TRACE(label.toStdString());
        build(c.edition, true, QString::number(editions::Code(c.edition)));
        for (const Member *m : c.members) {
            SCOPED_TRACE(m->name);
            EXPECT_TRUE(run(*m));
            EXPECT_GT(converted(*m), 0);
            EXPECT_EQ(converted(*m), state.TabEtapes[size_t(m->step)].NbTot);
            EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.lines)),
                      count(*source, QString::fromLatin1(m->from.lines)));
            EXPECT_EQ(count(*cible, QString::fromLatin1(m->to.sections)),
                      count(*source, QString::fromLatin1(m->from.sections)));
        }
        EXPECT_EQ(box.texts(), QStringList());
    }
}

} // namespace
