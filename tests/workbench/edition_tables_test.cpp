#include "editions/edition_table.h"
#include "workbench/edition_tables.h"

#include <gtest/gtest.h>

using namespace workbench;

TEST(EditionTables, LookupsIgnoreCaseAndTakeTheFirstMatch)
{
    const auto origine = TableOrigine();
    ASSERT_EQ(origine.size(), 22u);
    EXPECT_EQ(LettreDuLibelle(origine, "tecmora qor v7.xx"), "O");
    EXPECT_EQ(LibelleDeLaLettre(origine, "o"), "Tecmora QOR V7.xx");
    EXPECT_EQ(LibelleDeLaLettre(origine, "-"), "Edifex DOS");
    EXPECT_EQ(LibelleDeLaLettre(origine, "Z"), "");
    EXPECT_EQ(LettreDuLibelle({}, "x"), "");
}

TEST(EditionTables, EachSourceOffersItsDestinations)
{
    struct Case {
        const char *source;
        QStringList items;
        bool fin;
    };
    const std::vector<Case> cases = {
        {"Tecmora FORTEMAN V7.xx", {"&A - Tecmora Plenar V9.xx", "&B - Tecmora Vantor V9.xx"}, true},
        {"Tecmora SOLANE V1.xx", {"&A - Tecmora Plenar V9.xx", "&B - Tecmora Vantor V9.xx"}, true},
        {"Tecmora Plenar V8.xx", {"&A - Tecmora Plenar V9.xx", "&B - Tecmora Vantor V9.xx"}, true},
        {"Tecmora Plenar V9.xx", {"&A - Tecmora Vantor V9.xx"}, false},
        {"Tecmora QOR V1.xx", {"&A - Tecmora Vantor V9.xx"}, false},
        {"Tecmora Vantor V8.xx", {"&A - Tecmora Vantor V9.xx"}, false},
        {"Tecmora Edition Solane V8.xx",
         {"&A - Tecmora Edition Solane V9.xx", "&B - Tecmora Plenar V9.xx",
          "&C - Tecmora Vantor V9.xx"},
         true},
        {"Tecmora Edition Solane V9.xx",
         {"&A - Tecmora Plenar V9.xx", "&B - Tecmora Vantor V9.xx"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const auto offered = DestinationsOffertes(c.source);
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->items, c.items);
        EXPECT_EQ(offered->finListe, c.fin);
        EXPECT_EQ(offered->table.front().Lettre, "A");
    }
    EXPECT_FALSE(DestinationsOffertes("Edifex DOS"));
}

TEST(EditionTables, SourceListAndDefaultFolders)
{
    const QString list = ListeOrigine();
    EXPECT_TRUE(list.startsWith("&a - Tecmora SOLANE V1.xx;&b - Tecmora FORTEMAN V1.xx;"));
    EXPECT_TRUE(list.endsWith("&t - Tecmora Plenar V9.xx"));
    EXPECT_EQ(list.count(';'), 19);
    EXPECT_EQ(DossierOrigineParDefaut("Tecmora FORTEMAN V2.xx"), "C:\\ORVELLO\\TecmoFort\\");
    EXPECT_EQ(DossierOrigineParDefaut("Tecmora Plenar V9.xx"), "C:\\ORVELLO\\TecmoFort9\\");
    EXPECT_EQ(DossierOrigineParDefaut("Edifex DOS"), "");
    EXPECT_EQ(DossierDestinationParDefaut("Tecmora Vantor V9.xx"), "C:\\ORVELLO\\Tecmor9\\");
    EXPECT_EQ(EditionOrigineDuLibelle("Tecmora QOR V2.xx")->Code, 4);
}

// The company files the tests build must be the ones the converter accepts.
TEST(EditionTables, AgreeWithTheEditionsTheFixturesAreBuiltFor)
{
    for (editions::Edition e : editions::AllEditions()) {
        if (!editions::IsSource(e))
            continue;
        const editions::EditionInfo &info = editions::Info(e);
        SCOPED_TRACE(info.label.toStdString());
        const auto o = EditionOrigineDuLibelle(info.label);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->Code, qint16(e));
        EXPECT_EQ(o->Famille, qint16(info.family));
        EXPECT_EQ(o->Base.compare(info.base + ".mdb", Qt::CaseInsensitive), 0);
        EXPECT_EQ(o->VersionMin, info.versionFrom);
        EXPECT_EQ(o->VersionMax, info.versionTo);
    }
}
