#pragma once

#include "server_fixture.h"

#include "editions/company_files.h"
#include "integration_server/cls_projet.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"

#include <memory>
#include <utility>
#include <vector>

namespace server_test
{

using Valeurs = std::vector<std::pair<QString, runtime::Variant>>;

/// A Plenar company "SOC1" (euro rate 6.55957, two decimals everywhere, equipment time counted)
/// with invoices written row by row, as the header and line steps would have, and an object
/// that has the company open.
class InvoiceTest : public DataFolderTest
{
protected:
    editions::CompanyFile file;
    std::unique_ptr<integration_server::ClsProjet> objet;

    void SetUp() override
    {
        DataFolderTest::SetUp();
        file = editions::BuildCompanyFile(dataFolder() + "SOC1", editions::Edition::PlenarV9);
        db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
        // No financial module: the due dates are written locally only.
        edit(QStringLiteral("DefSteFinancier"), {},
             {{QStringLiteral("Lien"), runtime::Variant(false)}});
    }
    void TearDown() override
    {
        objet.reset();
        if (db)
            db->Close();
        ServerTest::TearDown();
    }

    /// Sets company settings before the object opens the company.
    void settings(const Valeurs &values) { edit(QStringLiteral("DefSte"), {}, values); }

    /// Opens the company in a new object and puts the invoice `code` in hand.
    void open(const QString &code, bool euro)
    {
        QString erreur;
        objet = integration_server::ClsProjet::Cree(etat, erreur);
        ASSERT_TRUE(objet) << qPrintable(erreur);
        objet->AppClient_Dossier(QStringLiteral("SOC1"));
        ASSERT_TRUE(objet->AppClient_OuvreDossier().isEmpty());
        objet->facture().CodeFacture = code;
        objet->facture().FactureEuro = euro;
    }

    void add(const QString &table, const Valeurs &values)
    {
        auto rs = db->OpenRecordset(table);
        rs->AddNew();
        for (const auto &[name, value] : values)
            rs->Fields(name).SetValue(value);
        rs->Update();
        rs->Close();
    }

    /// A document line: its code, number, type and the columns given.
    void line(const QString &table, const QString &code, qint16 numLig, const QString &type,
              Valeurs values)
    {
        values.insert(values.begin(), {{QStringLiteral("Code"), code},
                                       {QStringLiteral("NumLig"), numLig},
                                       {QStringLiteral("Type"), type},
                                       {QStringLiteral("IdTranche"), "00"},
                                       {QStringLiteral("Avt"), 100.0}});
        add(table, values);
    }

    /// Edits the first row whose columns hold the values of `where`.
    void edit(const QString &table, const Valeurs &where, const Valeurs &values)
    {
        auto rs = db->OpenRecordset(table);
        const auto matches = [&] {
            for (const auto &[name, value] : where)
                if (rs->Fields(name).Value() != value)
                    return false;
            return true;
        };
        while (!rs->EOF() && !matches())
            rs->MoveNext();
        rs->Edit();
        for (const auto &[name, value] : values)
            rs->Fields(name).SetValue(value);
        rs->Update();
        rs->Close();
    }

    /// The value of `column` in the row of `table` whose Code (and NumLig when given) match.
    runtime::Variant value(const QString &table, const QString &code, const QString &column,
                           int numLig = -1)
    {
        auto rs = db->OpenRecordset(table);
        for (; !rs->EOF(); rs->MoveNext())
            if (runtime::CStr(rs->Fields("Code").Value()) == code &&
                (numLig < 0 || runtime::CLng(rs->Fields("NumLig").Value()) == numLig))
                return rs->Fields(column).Value();
        return runtime::Variant::null();
    }
    double number(const QString &table, const QString &code, const QString &column, int numLig = -1)
    {
        return runtime::CDbl(value(table, code, column, numLig));
    }
    int rows(const QString &table, const QString &code)
    {
        int n = 0;
        auto rs = db->OpenRecordset(table);
        for (; !rs->EOF(); rs->MoveNext())
            n += runtime::CStr(rs->Fields("Code").Value()) == code;
        return n;
    }

    std::unique_ptr<dao::Database> db;
};

} // namespace server_test
