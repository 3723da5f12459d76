// The code a client is given names an invoice that a power loss keeps: one invoice is posted on
// a station, which then ends, and the power goes at each write or sync after the code was
// answered; the company, as the next start finds it, holds the invoice whole and gives the next
// invoice another code.
#include "invoice_lines_posting.h"
#include "server_fixture.h"

#include "integration_server/cls_projet.h"
#include "integration_server/database_access.h"
#include "platform/dao/dao.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/integrity_check.h"
#include "support/invoice_company.h"
#include "support/power_loss_disk.h"

#include <QDir>

#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

using integration_server::ClsProjet;
using testing_support::PowerLossDisk;

namespace
{

/// Posts a two-line invoice as the suite's clients do: the code read back, or "" after a
/// failure (the code is read back all the same, which ends the invoice).
QString post(ClsProjet &o, const QString &subject)
{
    o.Entete_Client(QStringLiteral("CLI1"));
    o.Entete_NomClient(QStringLiteral("Dupont"));
    o.Entete_ModRegClient(QStringLiteral("3070"));
    o.Entete_Sujet(subject);
    o.Entete_EURO(1);
    bool intervention = false;
    bool posted = o.Traite_LaFacture(intervention).isEmpty() &&
                  server_test::PostTwoLines(o, subject).isEmpty();
    posted = posted && o.Traite_RecalculComplet().isEmpty();
    const QString code = runtime::CStr(o.Traite_RetourneCodeFac());
    return posted ? code : QString();
}

/// The tables an invoice writes, as text: its header, lines, sections and due dates, and the
/// customer's balance.
const char *const InvoiceTables[] = {"Facture", "FactureLigne", "FacturePoste",
                                     "FinancEcheancier", "Client"};

class InvoicePowerLoss : public server_test::DataFolderTest
{
protected:
    QString pristine; // the data folder as made, outside it

    void SetUp() override
    {
        DataFolderTest::SetUp();
        testing_support::BuildInvoiceCompany(dataFolder() + "SOC1");
        pristine = folder.file(QStringLiteral("Origine"));
        std::filesystem::copy(QFile::encodeName(dataFolder()).toStdString(),
                              QFile::encodeName(pristine).toStdString(),
                              std::filesystem::copy_options::recursive);
    }

    /// The data folder as made.
    void fresh()
    {
        const std::string data = QFile::encodeName(dataFolder()).toStdString();
        for (const auto &entry : std::filesystem::directory_iterator(data))
            std::filesystem::remove_all(entry.path());
        std::filesystem::copy(QFile::encodeName(pristine).toStdString(), data,
                              std::filesystem::copy_options::recursive);
    }

    std::unique_ptr<ClsProjet> station()
    {
        QString erreur;
        auto o = ClsProjet::Cree(etat, erreur);
        EXPECT_TRUE(o) << qPrintable(erreur);
        if (o) {
            o->AppClient_Dossier(QStringLiteral("SOC1"));
            EXPECT_EQ(runtime::CStr(o->AppClient_OuvreDossier()).toStdString(), "");
        }
        return o;
    }

    /// Posts one invoice on a station of its own, which then ends; the power goes at the `n`-th
    /// write or sync after the code was answered (0: it stays). The code answered, the calls
    /// made after it and the invoice's tables as stored once the station has ended.
    struct Run {
        QString code;
        int calls = 0;
        QString tables;
    };
    Run postLosingPowerAt(int n)
    {
        fresh();
        Run run;
        PowerLossDisk disk(dataFolder());
        {
            auto o = station();
            if (!o)
                return run;
            run.code = post(*o, QStringLiteral("facture"));
            disk.LoseAt(n);
        }
        integration_server::TermineFermetures();
        run.calls = disk.Calls();
        if (n == 0)
            run.tables = tables();
        disk.Restore();
        return run;
    }

    QString database() const { return dataFolder() + QStringLiteral("SOC1/Fortem.mdb"); }

    QString tables() const
    {
        QStringList text;
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database(), {}, true);
        for (const char *table : InvoiceTables) {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") +
                                        QString::fromLatin1(table));
            for (; !rs->EOF(); rs->MoveNext()) {
                QStringList row{QString::fromLatin1(table)};
                for (int i = 0; i < rs->Fields().Count(); ++i) {
                    const runtime::Variant v = rs->Fields(i).Value();
                    row << (v.isNull() ? QStringLiteral("Null") : runtime::CStr(v));
                }
                text << row.join(QLatin1Char('|'));
            }
        }
        db->Close();
        return text.join(QLatin1Char('\n'));
    }
};

TEST_F(InvoicePowerLoss, AnAnsweredInvoiceIsKeptWholeWheneverThePowerGoesAfterItsCode)
{
    const Run whole = postLosingPowerAt(0);
    ASSERT_FALSE(whole.code.isEmpty());
    ASSERT_GT(whole.calls, 0);
    std::cout << "[ loss     ] the station makes " << whole.calls
              << " writes and syncs after the code\n";
    for (int n = 1; n <= whole.calls + 1; ++n) {
        SCOPED_TRACE(QStringLiteral("the power going at write or sync %1 of %2 after the code")
                         .arg(n)
                         .arg(whole.calls)
                         .toStdString());
        const Run lost = postLosingPowerAt(n);
        ASSERT_EQ(lost.code, whole.code);
        // The next start: a station opens the company and posts the next invoice.
        QString next;
        {
            auto o = station();
            ASSERT_TRUE(o);
            next = post(*o, QStringLiteral("suivante"));
        }
        integration_server::TermineFermetures();
        EXPECT_FALSE(next.isEmpty());
        EXPECT_NE(next.toStdString(), whole.code.toStdString()) << "a code given twice";
        EXPECT_EQ(testing_support::IntegrityCheck(database()).toStdString(), "ok");
        const QStringList now = tables().split(QLatin1Char('\n'));
        for (const QString &row : whole.tables.split(QLatin1Char('\n'))) {
            // The customer's balance has grown with the next invoice since.
            if (!row.startsWith(QLatin1String("Client|"))) {
                EXPECT_TRUE(now.contains(row)) << "missing: " << row.toStdString();
            }
        }
        if (HasFailure())
            return; // the first moment that shows a fault is enough to read
    }
}

} // namespace
