#pragma once

#include "conversions/fortem_qor/fortem_qor_fixture.h"
#include "editions/company_files.h"
#include "platform/files/text_file.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

namespace solane_test
{

using dao::Variant;
using editions::Edition;
using fortem_qor_test::StepProgress;

/// A craftsman company file of a real edition in a folder whose name holds an apostrophe, and a
/// new company file of Edition Solane V9 or Plenar V9 built in place from its template as the
/// driver builds it (base, Ste.dat, PrmEdt.Mdb), the three templates in a program folder of the
/// test's own.
class CraftsmanInPlaceRun : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    framework::RunState state;
    StepProgress menu{state};
    testing_support::FakeMessageBox box;
    editions::CompanyFile made;
    std::unique_ptr<dao::Database> source;
    std::unique_ptr<dao::Database> cible;

    CraftsmanInPlaceRun()
    {
        state.SetProgramFolder(folder.path());
        state.FrmMenu = &menu;
        editions::BuildTemplates(folder.path());
    }
    ~CraftsmanInPlaceRun() override { runtime::Err().Clear(); }

    /// Makes the source company file (`fill` may change it first) and the new company file of
    /// `destination` (21 or 22), and opens both bases as the driver does. Each call makes a
    /// fresh pair and starts a fresh run: counts, bar, stop flag and messages cleared.
    void build(Edition edition, qint16 destination,
               const editions::CompanyFileOptions &options = {},
               const std::function<void(dao::Database &)> &fill = {})
    {
        const QString k = QString::number(++builds_);
        source.reset();
        cible.reset();
        for (framework::InfoEtape &e : state.TabEtapes)
            e.NbTot = e.NbConv = 0;
        state.ConversionInterrompue = false;
        menu.bar.clear();
        menu.stopAt.reset();
        box.shown.clear();

        made =
            editions::BuildCompanyFile(folder.file("Anciens" + k + "/L'atelier"), edition, options);
        state.CodeOrigine = qint16(edition);
        state.CodeDestination = destination;
        state.CheminOrigine = made.folder;
        state.CheminNouveauDossier = folder.file("Donnees/NOUV" + k + "/");
        if (fill) {
            auto db = dao::DBEngine().Workspaces(0).OpenDatabase(made.database);
            fill(*db);
            db->Close();
        }
        const bool plenar = destination == 22;
        const QString modele = plenar ? state.RepBaseFortem : state.RepBaseSol;
        const QString base = plenar ? QStringLiteral("Fortem") : QStringLiteral("TecmoSol");
        QDir().mkpath(state.CheminNouveauDossier);
        QFile::copy(modele + base + ".mdb", state.CheminNouveauDossier + base + ".mdb");
        QFile::copy(modele + base + ".dat", state.CheminNouveauDossier + "Ste.dat");
        source =
            dao::DBEngine().Workspaces(0).OpenDatabase(made.database, Variant(), Variant(true));
        cible =
            dao::DBEngine().Workspaces(0).OpenDatabase(state.CheminNouveauDossier + base + ".mdb");
    }

    /// Sets the step's existing count as the step sequence does before calling the conversion.
    void counted(qint16 step, const QString &table)
    {
        state.TabEtapes[size_t(step)].NbTot = src().OpenRecordset(table)->RecordCount();
    }

    dao::Database &src() { return *source; }
    dao::Database &dst() { return *cible; }

    qint32 count(const QString &table) { return dst().OpenRecordset(table)->RecordCount(); }
    /// A field of the record of `table` matching `where`; Empty when there is none.
    Variant value(const QString &table, const QString &where, const QString &field)
    {
        auto rs = dst().OpenRecordset(QStringLiteral("SELECT * FROM ") + table +
                                      QStringLiteral(" WHERE ") + where);
        return rs->EOF() ? Variant() : rs->Fields(field).Value();
    }
    QStringList steDat() const { return files::ReadLines(state.CheminNouveauDossier + "Ste.dat"); }

private:
    int builds_ = 0;
};

} // namespace solane_test
