#include "conversions/solane/table_copy_statement.h"

#include "platform/dao/dao_fixture.h"
#include "platform/runtime/errors.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>

namespace
{

using dao_test::addCodes;
using dao_test::codes;
using dao_test::createTable;

TEST(TexteRequeteCopieTable, QuotesThePathAndTheCodeAsData)
{
    EXPECT_EQ(solane::TexteRequeteCopieTable(QStringLiteral("ElementArt"),
                                             QStringLiteral("/d/L'atelier/TecmoSol.mdb")),
              QStringLiteral(
                  "INSERT INTO ElementArt SELECT * FROM ElementArt IN '/d/L''atelier/TecmoSol.mdb'"));
    EXPECT_EQ(solane::TexteRequeteCopieTable(QStringLiteral("DevisLigne"), QStringLiteral("/s.mdb"),
                                             QStringLiteral("D'1")),
              QStringLiteral("INSERT INTO DevisLigne SELECT * FROM DevisLigne IN '/s.mdb' "
                             "WHERE Code = 'D''1'"));
}

TEST(RequeteCopieTable, AppendsTheRowsTheDestinationHasNotGot)
{
    testing_support::TempFolder folder;
    QDir().mkpath(folder.file(QStringLiteral("L'atelier")));
    auto &ws = dao::DBEngine().Workspaces(0);
    auto src = ws.CreateDatabase(folder.file(QStringLiteral("L'atelier/TecmoSol.mdb")));
    auto dst = ws.CreateDatabase(folder.file(QStringLiteral("Tecmo.mdb")));
    for (dao::Database *db : {src.get(), dst.get()})
        createTable(*db, "T", {{"Code", dao::dbText, 8, true}, {"Libelle", dao::dbText, 30}},
                    {{"Code", "Code", true, true}});
    addCodes(*src, "T", {"A", "B", "Q'1"});
    addCodes(*dst, "T", {"B"});

    solane::RequeteCopieTable(*src, *dst, QStringLiteral("T"), QStringLiteral("Q'1"));
    EXPECT_EQ(codes(*dst, "T"), QStringList({"B", "Q'1"}));
    // The duplicate B is left out without an error; the others come.
    solane::RequeteCopieTable(*src, *dst, QStringLiteral("T"));
    EXPECT_EQ(codes(*dst, "T"), QStringList({"A", "B", "Q'1"}));
    // A table the source lacks is an error of the caller's.
    EXPECT_THROW(solane::RequeteCopieTable(*src, *dst, QStringLiteral("Absente")), runtime::Error);
    runtime::Err().Clear();
}

} // namespace
