// An invoice posted through the server program on a private session bus.
#include "editions/company_files.h"
#include "integration_server/bus_name.h"
#include "platform/automation/automation_client.h"
#include "platform/automation/automation_server.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "support/private_bus.h"
#include "support/temp_folder.h"
#include "task_table.h"

#include <QDBusMessage>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <limits>

using automation::Object;
using integration_server::NomBus;
using runtime::Variant;
using testing_support::EntreeTache;
using testing_support::PrivateBus;

namespace
{

class InvoiceBusTest : public ::testing::Test
{
protected:
    testing_support::TempFolder folder;
    std::unique_ptr<PrivateBus> bus;
    QProcess server;
    editions::CompanyFile file;

    void SetUp() override
    {
        QDir(folder.path()).mkpath("Programme");
        QDir(folder.path()).mkpath("Systeme");
        QDir(folder.path()).mkpath("Donnees");
        qputenv("KBRFORT_HOME", folder.file("Programme/").toUtf8());
        qputenv("KBRFORT_SYSTEM_DIR", folder.file("Systeme/").toUtf8());
        qunsetenv("KBRFORT_CLASS_SERVER");
        ini::WritePrivateProfileString("ISAM", "Pause", "1", dataFolder() + "Fortem.ini");
        file = editions::BuildCompanyFile(dataFolder() + "SOC1", editions::Edition::PlenarV9);
        bus = std::make_unique<PrivateBus>(QStringList{});
        ASSERT_TRUE(bus->isValid());
        server.start(KBRFORT_PROGRAM, {"/CH:" + dataFolder(), "/UT:marie"});
        ASSERT_TRUE(server.waitForStarted());
        ASSERT_TRUE(PrivateBus::WaitForName(bus->Connect("watch"), NomBus, true, 20000));
    }

    void TearDown() override
    {
        server.terminate();
        server.waitForFinished(20000);
        bus.reset();
    }

    QString dataFolder() const { return folder.file("Donnees/"); }

    QList<QByteArray> entries() const
    {
        return testing_support::EntreesUtilisees(dataFolder() + "TacheRes.Dat");
    }

    /// "NumLig Type CodeElem Qte Pv Numerotation" of each row of the invoice.
    QStringList lines(const QString &code) const
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        auto rs = db->OpenRecordset("SELECT * FROM FactureLigne WHERE Code = '" + code +
                                    "' ORDER BY NumLig");
        QStringList out;
        for (; !rs->EOF(); rs->MoveNext()) {
            QStringList row;
            for (const char *c : {"NumLig", "Type", "CodeElem", "Qte", "PvEuro", "Numerotation"})
                row << runtime::CStr(rs->Fields(c).Value());
            out << row.join(' ');
        }
        rs->Close();
        db->Close();
        return out;
    }

    /// A column of the invoice's header row.
    runtime::Variant head(const QString &code, const char *column) const
    {
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        auto rs = db->OpenRecordset("SELECT * FROM Facture WHERE Code = '" + code + "'");
        const runtime::Variant v =
            rs->EOF() ? runtime::Variant::null() : rs->Fields(column).Value();
        rs->Close();
        db->Close();
        return v;
    }
};

TEST_F(InvoiceBusTest, AClientPostsAHeaderAndItsLinesAndReadsTheCode)
{
    auto o = Object::CreateObject(NomBus);
    o->Let("AppClient_Dossier", Variant("soc1"));
    ASSERT_EQ(runtime::CStr(o->Call("AppClient_OuvreDossier")), "");

    o->Let("Entete_Client", Variant("c001"));
    o->Let("Entete_NomClient", Variant("Dupont"));
    o->Let("Entete_Sujet", Variant("Extension du garage"));
    o->Let("Entete_EURO", Variant(qint16(1)));
    EXPECT_EQ(runtime::CStr(o->Call("Traite_LaFacture", {Variant(false)})), "");
    EXPECT_EQ(entries(), (QList<QByteArray>{EntreeTache("SOC1", "-1", 'A'),
                                            EntreeTache("SOC1", "56=F0004", 'A')}));

    const auto line = [&](qint16 n, const char *type, const char *code, double qte, double prix) {
        o->Let("Ligne_Type", Variant(type));
        o->Let("Ligne_Code", Variant(code));
        o->Let("Ligne_Libelle", Variant("Ligne"));
        o->Let("Ligne_Quantite", Variant(qte));
        o->Let("Ligne_PxVente", Variant(prix));
        o->Let("Ligne_PxAchat", Variant(0.0));
        o->Let("Ligne_Tva", Variant("2"));
        return runtime::CStr(o->Call("Traite_LaLigne", {Variant(n)}));
    };
    EXPECT_EQ(line(1, "F", "a001", 10, 150), "");
    EXPECT_EQ(line(2, "D", "", 0, 12.5), "") << "a \"D\" line without an amount";
    EXPECT_EQ(line(3, "S", "", 1, 1), "Le type de ligne \"S\" ne peut pas être transmis.(Err_TLL)");

    EXPECT_EQ(runtime::CStr(o->Get("Traite_RetourneCodeFac")), "F0004");
    EXPECT_EQ(entries(), QList<QByteArray>{EntreeTache("SOC1", "-1", 'A')});
    EXPECT_EQ(lines("F0004"), (QStringList{"0 T  1 0 0", "1 F A001 10 150 1", "2 D  0 12,5 2"}));
}

TEST_F(InvoiceBusTest, ANumberThatIsNotFiniteIsRefusedAsOutOfRangeAndNothingIsStored)
{
    {
        // The totals are recomputed without a financial module.
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        db->Execute("UPDATE DefSteFinancier SET Lien = False");
        db->Close();
    }
    auto o = Object::CreateObject(NomBus);
    o->Let("AppClient_Dossier", Variant("soc1"));
    ASSERT_EQ(runtime::CStr(o->Call("AppClient_OuvreDossier")), "");
    o->Let("Entete_Client", Variant("c001"));
    o->Let("Entete_NomClient", Variant("Dupont"));
    o->Let("Entete_EURO", Variant(qint16(1)));
    ASSERT_EQ(runtime::CStr(o->Call("Traite_LaFacture", {Variant(false)})), "");
    o->Let("Ligne_Type", Variant("F"));
    o->Let("Ligne_Code", Variant("a001"));
    o->Let("Ligne_Libelle", Variant("Ligne"));
    o->Let("Ligne_Quantite", Variant(4.0));
    o->Let("Ligne_PxVente", Variant(25.0));
    o->Let("Ligne_PxAchat", Variant(10.0));
    o->Let("Ligne_Tva", Variant("2"));

    // Plain D-Bus doubles, as a client of its own would send them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<const char *, double> sent[] = {{"Ligne_Quantite", nan},
                                                    {"Ligne_PxVente", inf},
                                                    {"Ligne_PxAchat", -inf},
                                                    {"Ligne_Remise", nan}};
    for (const auto &[member, value] : sent) {
        QDBusMessage call = QDBusMessage::createMethodCall(NomBus, o->Path(), NomBus, member);
        call << value;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block);
        EXPECT_EQ(reply.errorName(), QLatin1String(automation::errors::RuntimeError)) << member;
        EXPECT_EQ(reply.errorMessage(), QString::fromUtf8("Erreur 6 : Dépassement de capacité"))
            << member;
    }

    // The line and the totals are made of the values stored before.
    EXPECT_EQ(runtime::CStr(o->Call("Traite_LaLigne", {Variant(qint16(1))})), "");
    EXPECT_EQ(runtime::CStr(o->Call("Traite_RecalculComplet")), "");
    EXPECT_EQ(runtime::CStr(o->Get("Traite_RetourneCodeFac")), "F0004");
    EXPECT_EQ(lines("F0004"), (QStringList{"0 T  1 100 0", "1 F A001 4 25 1"}));
    EXPECT_EQ(runtime::CStr(head("F0004", "TotalHT")), "100");
}

} // namespace
