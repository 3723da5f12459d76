#pragma once

// A craftsman conversion in a test's own folder: a Solane company file built from the edition
// rows in a folder whose name holds an apostrophe, and the empty template base of a destination
// edition; the conversion runs under one step with the contractor tests' progress members.

#include "conversions/fortem_qor/fortem_qor_fixture.h"
#include "conversions/solane/craftsman_conversions.h"
#include "editions/company_files.h"

#include <memory>

namespace solane_test
{

using editions::Edition;
using fortem_qor_test::StepProgress;

class CopyScene
{
public:
    testing_support::TempFolder folder;
    framework::RunState state;
    StepProgress menu{state};
    testing_support::FakeMessageBox box;
    QString sourcePath;
    QString targetPath;
    std::unique_ptr<dao::Database> source;
    std::unique_ptr<dao::Database> target;

    /// Builds the source company file and the destination's template base, both open.
    CopyScene(Edition from, Edition to, const editions::CompanyFileOptions &options = {})
    {
        sourcePath = editions::BuildCompanyFile(folder.file(QStringLiteral("L'atelier Blanc")),
                                                from, options)
                         .database;
        const QString nouveau = folder.file(QStringLiteral("NOUV/"));
        editions::BuildTemplate(nouveau, to);
        targetPath = nouveau + (to == Edition::EditionSolaneV9 ? QStringLiteral("TecmoSol.mdb")
                                : to == Edition::PlenarV9      ? QStringLiteral("Fortem.mdb")
                                                               : QStringLiteral("Tecmo.mdb"));
        state.CodeOrigine = qint16(from);
        state.CodeDestination = qint16(to);
        state.FrmMenu = &menu;
        auto &ws = dao::DBEngine().Workspaces(0);
        source = ws.OpenDatabase(sourcePath);
        target = ws.OpenDatabase(targetPath);
    }

    dao::Database &src() { return *source; }
    dao::Database &dst() { return *target; }

    /// Runs a conversion under `step` whose grid showed `existing` source records; the source
    /// is reopened read-only first, as nothing may change it.
    bool run(solane::ConversionSolane conversion, qint16 step, qint32 existing)
    {
        state.TabEtapes[size_t(step)].NbTot = existing;
        source->Close();
        source = dao::DBEngine().Workspaces(0).OpenDatabase(sourcePath, dao::Variant(),
                                                            dao::Variant(true));
        return conversion(step, src(), dst(), state);
    }

    ~CopyScene() { runtime::Err().Clear(); }
    CopyScene(const CopyScene &) = delete;
    CopyScene &operator=(const CopyScene &) = delete;

    qint32 converted(qint16 step) const { return state.TabEtapes[size_t(step)].NbConv; }

    static qint32 count(dao::Database &db, const QString &table)
    {
        return db.OpenRecordset(QStringLiteral("SELECT * FROM ") + table)->RecordCount();
    }

    /// One column of a table, as text ("Null" for Null), in the order of `orderBy`.
    static QStringList column(dao::Database &db, const QString &table, const QString &field,
                              const QString &orderBy = QStringLiteral("Code"))
    {
        QStringList list;
        auto rs =
            db.OpenRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy));
        for (; !rs->EOF(); rs->MoveNext()) {
            const dao::Variant v = rs->Fields(field).Value();
            list << (v.isNull() ? QStringLiteral("Null") : runtime::CStr(v));
        }
        return list;
    }

    /// Copies of every record of `table`: "field=value" joined, sorted, for comparing two
    /// bases.
    static QStringList rows(dao::Database &db, const QString &table, const QStringList &fields)
    {
        QStringList list;
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM ") + table);
        for (; !rs->EOF(); rs->MoveNext()) {
            QStringList values;
            for (const QString &f : fields) {
                const dao::Variant v = rs->Fields(f).Value();
                values << f + QLatin1Char('=') +
                              (v.isNull() ? QStringLiteral("Null") : runtime::CStr(v));
            }
            list << values.join(QLatin1Char(' '));
        }
        list.sort();
        return list;
    }
};

} // namespace solane_test
