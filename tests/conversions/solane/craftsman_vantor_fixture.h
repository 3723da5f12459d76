#pragma once

#include "conversions/fortem_qor/fortem_qor_fixture.h"
#include "editions/company_files.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace solane_test
{

using dao::Variant;
using fortem_qor_test::StepProgress;

using Row = std::vector<std::pair<const char *, Variant>>;

inline void addRow(dao::Database &db, const QString &table, const Row &row)
{
    auto rs = db.OpenRecordset(table);
    rs->AddNew();
    for (const auto &[field, value] : row)
        rs->Fields(field).SetValue(value);
    rs->Update();
}

/// A craftsman company file of a real edition and the Vantor V9 template staged as the craftsman
/// driver stages it (Tecmo.mdb and Ste.dat in the staging folder), in a program folder of the
/// test's own.
class CraftsmanVantorRun : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    framework::RunState state;
    StepProgress menu{state};
    testing_support::FakeMessageBox box;
    editions::CompanyFile made;
    std::unique_ptr<dao::Database> source;
    std::unique_ptr<dao::Database> cible;

    CraftsmanVantorRun()
    {
        state.SetProgramFolder(folder.path());
        state.FrmMenu = &menu;
        state.CodeDestination = 23;
        editions::BuildTemplate(state.RepBaseQor, editions::Edition::VantorV9);
        QDir().mkpath(state.RepTravailQor);
        QFile::copy(state.RepBaseQor + "Tecmo.mdb", state.RepTravailQor + "Tecmo.mdb");
        QFile::copy(state.RepBaseQor + "Tecmo.dat", state.RepTravailQor + "Ste.dat");
        cible = dao::DBEngine().Workspaces(0).OpenDatabase(state.RepTravailQor + "Tecmo.mdb");
    }
    ~CraftsmanVantorRun() override { runtime::Err().Clear(); }

    /// Makes the source company file; `fill` may add to it before it is opened read-only, as
    /// the run opens it.
    void buildSource(editions::Edition edition, const editions::CompanyFileOptions &options = {},
                     const std::function<void(dao::Database &)> &fill = {})
    {
        made = editions::BuildCompanyFile(folder.file("Source"), edition, options);
        state.CodeOrigine = qint16(edition);
        if (fill) {
            auto db = dao::DBEngine().Workspaces(0).OpenDatabase(made.database);
            fill(*db);
            db->Close();
        }
        source =
            dao::DBEngine().Workspaces(0).OpenDatabase(made.database, Variant(), Variant(true));
    }

    dao::Database &src() { return *source; }
    dao::Database &dst() { return *cible; }

    qint32 count(const QString &table) { return dst().OpenRecordset(table)->RecordCount(); }
    /// A field of the record of `table` whose Code is `code`.
    Variant element(const QString &table, const QString &code, const QString &field)
    {
        auto rs =
            dst().OpenRecordset(QStringLiteral("SELECT * FROM ") + table +
                                QStringLiteral(" WHERE Code = '") + code + QStringLiteral("'"));
        return rs->EOF() ? Variant() : rs->Fields(field).Value();
    }
    bool hasField(const QString &table, const QString &field)
    {
        return dst().TableDefs()(table).Fields().Contains(field);
    }
};

} // namespace solane_test
