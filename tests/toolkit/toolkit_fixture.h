#pragma once

#include "framework/run_state.h"
#include "platform/dao/dao.h"
#include "platform/dao/dao_fixture.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/fake_services.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace toolkit_test
{

using dao::Variant;
using dao_test::createTable;
using dao_test::errorOf;

/// A test's own folder with a source and a destination database in it.
class TwoBases : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    std::unique_ptr<dao::Database> src =
        dao::DBEngine().Workspaces(0).CreateDatabase(folder.file(QStringLiteral("Fortem.mdb")));
    std::unique_ptr<dao::Database> dst =
        dao::DBEngine().Workspaces(0).CreateDatabase(folder.file(QStringLiteral("Tecmo.mdb")));

    void TearDown() override { runtime::Err().Clear(); }

    /// Adds records of text keys (and a label made from them) to a table with Code and Libelle.
    static void addCodes(dao::Database &db, const QString &table, const QStringList &codes)
    {
        dao_test::addCodes(db, table, codes);
    }
    static QStringList codes(dao::Database &db, const QString &table)
    {
        return dao_test::codes(db, table);
    }
};

} // namespace toolkit_test
