// Every write and sync of a station's first invoice, failed in turn: the invoice is posted with
// the N-th failing, the disk recovers, and the same station posts the next invoice; then the
// station ends and the company is checked as the next program would find it. The sweep goes on
// until an invoice makes fewer calls than N.
#include "invoice_lines_posting.h"
#include "server_fixture.h"
#include "task_table.h"

#include "integration_server/cls_projet.h"
#include "platform/dao/dao.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/failing_disk.h"
#include "support/integrity_check.h"
#include "support/invoice_company.h"

#include <QDir>
#include <QSet>

#include <iostream>
#include <map>

#include <gtest/gtest.h>

using integration_server::ClsProjet;
using testing_support::FailingDisk;

namespace
{

/// What the client got: the first answer that was not "" (or the error raised), else the code.
struct Answer {
    QString error;
    QString code;
};

/// How the client gives the invoice its two lines labelled `subject`: each through
/// Traite_LaLigne, or the first one so and then that line written again as the next row through
/// Traite_PutLigne.
enum class Lines { LaLigne, PutLigne };

QString postLines(ClsProjet &o, const QString &subject, Lines lines)
{
    if (lines == Lines::LaLigne)
        return server_test::PostTwoLines(o, subject);
    o.Ligne_Type(QStringLiteral("F"));
    o.Ligne_Code(QString());
    o.Ligne_Libelle(subject);
    o.Ligne_Quantite(1);
    o.Ligne_PxVente(10);
    o.Ligne_PxAchat(0);
    o.Ligne_Tva(QStringLiteral("1"));
    o.Ligne_Compte(QStringLiteral("706000"));
    if (QString r = o.Traite_LaLigne(1); !r.isEmpty())
        return r;
    return o.Traite_PutLigne(o.facture().CodeFacture);
}

/// Posts a two-line invoice as the suite's clients do; after a failure the client reads the
/// code back, which lets the invoice go.
Answer post(ClsProjet &o, const QString &subject, Lines lines = Lines::LaLigne)
{
    Answer a;
    const auto step = [&](const char *name, const QString &r) {
        if (!r.isEmpty() && a.error.isEmpty())
            a.error = QString::fromLatin1(name) + QStringLiteral(": ") + r;
        return a.error.isEmpty();
    };
    try {
        o.Entete_Client(QStringLiteral("CLI1"));
        o.Entete_NomClient(QStringLiteral("Dupont"));
        o.Entete_ModRegClient(QStringLiteral("3070"));
        o.Entete_Sujet(subject);
        o.Entete_EURO(1);
        bool intervention = false;
        if (step("Traite_LaFacture", o.Traite_LaFacture(intervention)))
            step("Traite_LaLigne", postLines(o, subject, lines));
        if (a.error.isEmpty())
            step("Traite_RecalculComplet", o.Traite_RecalculComplet());
        const QString code = runtime::CStr(o.Traite_RetourneCodeFac());
        if (a.error.isEmpty())
            a.code = code;
        if (a.error.isEmpty() && code.isEmpty())
            a.error = QStringLiteral("no code");
    } catch (const runtime::Error &e) {
        a.error = QStringLiteral("raised %1: ").arg(e.number()) + e.description();
    }
    return a;
}

/// An invoice as stored: its subject and the lines that carry it.
struct Stored {
    QString subject;
    int lines = 0;
    bool operator==(const Stored &) const = default;
};

class InvoiceFaultSweep : public server_test::DataFolderTest
{
protected:
    QString database;

    void SetUp() override
    {
        DataFolderTest::SetUp();
        database = testing_support::BuildInvoiceCompany(dataFolder() + "SOC1").database;
        // No write group ends by time: every run of the sweep makes the same calls.
        dao::DBEngine().SetCommitInterval(3600 * 1000);
    }

    void TearDown() override
    {
        dao::DBEngine().SetCommitInterval(500);
        DataFolderTest::TearDown();
    }

    /// The station's object with the company open.
    std::unique_ptr<ClsProjet> station()
    {
        QString erreur;
        auto o = ClsProjet::Cree(etat, erreur);
        EXPECT_TRUE(o) << qPrintable(erreur);
        if (!o)
            return o;
        o->AppClient_Dossier(QStringLiteral("SOC1"));
        EXPECT_EQ(runtime::CStr(o->AppClient_OuvreDossier()).toStdString(), "");
        return o;
    }

    /// The messages the server showed, one a line.
    QString messages() const
    {
        QStringList texts;
        for (const auto &m : shown)
            texts << m.text;
        return texts.join(QLatin1Char('\n'));
    }

    QStringList beside() const
    {
        return QDir(QFileInfo(database).path()).entryList(QDir::Files | QDir::Hidden);
    }

    /// Every stored invoice by its code, read through the engine once no station has the file.
    std::map<QString, Stored> stored() const
    {
        std::map<QString, Stored> invoices;
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(database, {}, true);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Code, Sujet FROM Facture"));
        for (; !rs->EOF(); rs->MoveNext())
            invoices[runtime::CStr(rs->Fields("Code").Value())].subject =
                runtime::CStr(rs->Fields("Sujet").Value());
        rs->Close();
        auto lines = db->OpenRecordset(QStringLiteral("SELECT Code, Libelle FROM FactureLigne"));
        for (; !lines->EOF(); lines->MoveNext()) {
            const auto invoice = invoices.find(runtime::CStr(lines->Fields("Code").Value()));
            if (invoice != invoices.end() &&
                invoice->second.subject == runtime::CStr(lines->Fields("Libelle").Value()))
                ++invoice->second.lines;
        }
        lines->Close();
        db->Close();
        return invoices;
    }

    /// The writes and syncs of a station's first invoice: the run the sweep fails. The
    /// company's first invoice writes what the company lacks (its INI's VAT decimals), so the
    /// run counted comes after one.
    int count(Lines lines)
    {
        EXPECT_EQ(post(*station(), QStringLiteral("avant"), lines).error.toStdString(), "");
        auto o = station();
        FailingDisk disk(dataFolder());
        const Answer a = post(*o, QStringLiteral("compté"), lines);
        EXPECT_EQ(a.error.toStdString(), "");
        return disk.Calls();
    }

    void sweep(int error, bool persists, Lines lines = Lines::LaLigne)
    {
        const int calls = count(lines);
        ASSERT_GT(calls, 0);
        std::cout << "[ sweep    ] one invoice makes " << calls << " writes and syncs\n";
        const QStringList filesBefore = beside();
        QSet<QString> answered;
        std::map<QString, Stored> expected = stored();
        for (int n = 1;; ++n) {
            // Bounded: an invoice makes a few calls more than the first one counted, as its
            // file grows, never without end.
            ASSERT_LE(n, 2 * calls) << "the calls of an invoice kept coming";
            const QString failing = QStringLiteral("échec %1").arg(n);
            const QString next = QStringLiteral("suivante %1").arg(n);
            Answer first, second;
            QString failure;
            shown.clear();
            {
                auto o = station();
                ASSERT_TRUE(o);
                FailingDisk disk(dataFolder());
                disk.FailFrom(n, error, persists);
                first = post(*o, failing, lines);
                failure = disk.Failure();
                disk.Recover();
                second = post(*o, next, lines);
            }
            SCOPED_TRACE(QStringLiteral("write or sync %1 failing (%2): ")
                             .arg(n)
                             .arg(failure)
                             .toStdString() +
                         "first answer " + first.error.toStdString() + "; shown " +
                         messages().toStdString());
            // The station has ended: its claims are gone and nothing is left beside the file.
            EXPECT_EQ(testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat").size(), 0);
            EXPECT_EQ(beside(), filesBefore);
            EXPECT_EQ(testing_support::IntegrityCheck(database).toStdString(), "ok");

            EXPECT_EQ(second.error.toStdString(), "") << "after the disk recovered";
            const auto now = stored();
            for (const Answer *a : {&first, &second}) {
                if (!a->error.isEmpty())
                    continue;
                EXPECT_FALSE(answered.contains(a->code)) << a->code.toStdString() << " twice";
                answered.insert(a->code);
                expected[a->code] = {a == &first ? failing : next, 2};
            }
            // Every invoice answered is stored whole; one the client was told failed may be
            // there, never under a code answered for another.
            for (const auto &[code, invoice] : expected) {
                ASSERT_TRUE(now.count(code)) << code.toStdString() << " missing";
                EXPECT_EQ(now.at(code), invoice) << code.toStdString();
            }
            for (const auto &[code, invoice] : now)
                if (!expected.count(code)) {
                    EXPECT_EQ(invoice.subject, failing) << code.toStdString();
                    expected[code] = invoice;
                }
            if (HasFailure())
                return; // the first N that shows a fault is enough to read
            // No N-th call came: the invoice went through whole, and every call was failed.
            if (failure.isEmpty()) {
                EXPECT_EQ(first.error.toStdString(), "");
                std::cout << "[ sweep    ] " << n - 1 << " calls failed in turn\n";
                return;
            }
        }
    }
};

// The disk fills up once the header's code is claimed: neither the header nor the end of the
// claim can be written. Once the disk has room again, the same object takes the same code.
TEST_F(InvoiceFaultSweep, AClaimWhoseEndCouldNotBeWrittenIsEndedBeforeTheNextInvoice)
{
    ASSERT_EQ(post(*station(), QStringLiteral("avant")).error.toStdString(), "");
    auto o = station();
    ASSERT_TRUE(o);
    QString failure;
    {
        FailingDisk disk(dataFolder());
        disk.FailFrom(2, ENOSPC, true);
        EXPECT_NE(post(*o, QStringLiteral("refusée")).error.toStdString(), "");
        failure = disk.Failure();
    }
    ASSERT_TRUE(failure.contains(QStringLiteral("/SOC1/Fortem.mdb"))) << failure.toStdString();
    const Answer next = post(*o, QStringLiteral("suivante"));
    EXPECT_EQ(next.error.toStdString(), "");
    EXPECT_EQ(next.code.toStdString(), "00000002");
    o.reset();
    const auto invoices = stored();
    ASSERT_TRUE(invoices.count(QStringLiteral("00000002")));
    EXPECT_EQ(invoices.at(QStringLiteral("00000002")), (Stored{QStringLiteral("suivante"), 2}));
}

TEST_F(InvoiceFaultSweep, EachWriteOrSyncFailingWhileTheDiskIsFull)
{
    sweep(ENOSPC, true);
}

TEST_F(InvoiceFaultSweep, EachWriteOrSyncFailingOnceWithAnIOError)
{
    sweep(EIO, false);
}

TEST_F(InvoiceFaultSweep, EachWriteOrSyncOfALineWrittenThroughTraitePutLigneFailing)
{
    sweep(ENOSPC, true, Lines::PutLigne);
}

} // namespace
