#pragma once

// The company the server's load test and its benchmark post invoices into: a Plenar V9 file
// with only what an invoice needs. Header-only, so that the benchmarks, built without the
// tests, use it too.

#include "editions/company_files.h"
#include "platform/dao/dao.h"
#include "platform/runtime/variant.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace testing_support
{

/// Two decimals, kept in euro, no financial link; VAT codes 0 and 1 (20 %); customer CLI1
/// (balance 0) with payment terms 3070: 30 % cash ("C", CHQ), 70 % at 30 days ("N", VIR).
inline editions::CompanyFile BuildInvoiceCompany(const QString &folder)
{
    using runtime::Variant;
    editions::CompanyFileOptions options;
    options.rows = false;
    const editions::CompanyFile file =
        editions::BuildCompanyFile(folder, editions::Edition::PlenarV9, options);
    auto db = dao::DBEngine().Workspaces(0).OpenDatabase(file.database);
    const auto add = [&](const char *table,
                         std::initializer_list<std::pair<const char *, Variant>> values) {
        auto rs = db->OpenRecordset(QString::fromLatin1(table));
        rs->AddNew();
        for (const auto &[name, value] : values)
            rs->Fields(name).SetValue(value);
        rs->Update();
        rs->Close();
    };
    add("DefSte", {{"Rs", Variant(QStringLiteral("Bâtiment Martin SARL"))},
                   {"DossierEuro", Variant(true)},
                   {"valeurEuro", Variant(6.55957)},
                   {"DecQte", Variant(quint8(2))},
                   {"DecPU", Variant(quint8(2))},
                   {"DecPTot", Variant(quint8(2))}});
    add("DefSteFinancier", {{"Lien", Variant(false)}});
    add("TVA", {{"Code", Variant(qint16(0))}, {"Taux", Variant(0.0)}});
    add("TVA", {{"Code", Variant(qint16(1))}, {"Taux", Variant(20.0)}});
    add("Client", {{"Code", Variant(QStringLiteral("CLI1"))},
                   {"Nom", Variant(QStringLiteral("Dupont"))},
                   {"ModeReg", Variant(QStringLiteral("3070"))},
                   {"Solde", Variant(0.0)},
                   {"CA", Variant(0.0)}});
    add("FinancModeReg", {{"Code", Variant(QStringLiteral("3070"))},
                          {"Libelle", Variant(QStringLiteral("30 % comptant, 70 % à 30 jours"))}});
    add("FinancModeRegLig", {{"Code", Variant(QStringLiteral("3070"))},
                             {"NumLig", Variant(qint16(1))},
                             {"Pour", Variant(30.0)},
                             {"ModeP", Variant(QStringLiteral("CHQ"))},
                             {"NJ", Variant(qint16(0))},
                             {"Typep", Variant(QStringLiteral("C"))}});
    add("FinancModeRegLig", {{"Code", Variant(QStringLiteral("3070"))},
                             {"NumLig", Variant(qint16(2))},
                             {"Pour", Variant(70.0)},
                             {"ModeP", Variant(QStringLiteral("VIR"))},
                             {"NJ", Variant(qint16(30))},
                             {"Typep", Variant(QStringLiteral("N"))},
                             {"MoisEntier", Variant(false)}});
    db->Close();
    return file;
}

} // namespace testing_support
