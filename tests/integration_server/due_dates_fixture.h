#pragma once

// A ClsProjet object with a Plenar V9 company open, and the rows an invoice's schedule is built
// from written straight into the company: payment terms and their lines, customers, invoices
// as the header step leaves them, and schedule rows.

#include "server_fixture.h"

#include "editions/company_files.h"
#include "integration_server/cls_projet.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"

#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace due_dates_test
{

using runtime::Variant;

struct TermsLine {
    double pour;
    const char *modeP;
    qint16 nj;
    const char *typep;
    qint16 jour;
    bool moisEntier;
};

class DueDatesTest : public server_test::DataFolderTest
{
protected:
    std::unique_ptr<integration_server::ClsProjet> objet;

    void SetUp() override
    {
        DataFolderTest::SetUp();
        editions::BuildCompanyFile(dataFolder() + "SOC1", editions::Edition::PlenarV9);
        QString erreur;
        objet = integration_server::ClsProjet::Cree(etat, erreur);
        ASSERT_TRUE(objet) << qPrintable(erreur);
        prepareObject();
        objet->AppClient_Dossier(QStringLiteral("SOC1"));
        ASSERT_TRUE(objet->AppClient_OuvreDossier().isEmpty());
        setLink(false);
    }

    void TearDown() override
    {
        objet.reset();
        ServerTest::TearDown();
    }

    /// Runs before the company is opened.
    virtual void prepareObject() {}

    dao::Database &db() { return *objet->societe().BaseSociete; }

    void add(const QString &table, const std::vector<std::pair<const char *, Variant>> &values)
    {
        auto rs = db().OpenRecordset(table);
        rs->AddNew();
        for (const auto &[name, value] : values)
            rs->Fields(QString::fromLatin1(name)).SetValue(value);
        rs->Update();
        rs->Close();
    }

    void setLink(bool lien)
    {
        auto rs = db().OpenRecordset(QStringLiteral("DefSteFinancier"));
        rs->Edit();
        rs->Fields(QStringLiteral("Lien")).SetValue(Variant(lien));
        rs->Update();
        rs->Close();
    }

    void addTerms(const char *code, std::initializer_list<TermsLine> lines)
    {
        add(QStringLiteral("FinancModeReg"), {{"Code", Variant(code)}, {"Libelle", Variant(code)}});
        qint16 n = 0;
        for (const TermsLine &l : lines)
            add(QStringLiteral("FinancModeRegLig"), {{"Code", Variant(code)},
                                                     {"NumLig", Variant(++n)},
                                                     {"Pour", Variant(l.pour)},
                                                     {"ModeP", Variant(l.modeP)},
                                                     {"NJ", Variant(l.nj)},
                                                     {"Typep", Variant(l.typep)},
                                                     {"Jour", Variant(l.jour)},
                                                     {"MoisEntier", Variant(l.moisEntier)}});
    }

    void addCustomer(const char *code, const char *modeReg)
    {
        add(QStringLiteral("Client"), {{"Code", Variant(code)},
                                       {"Nom", Variant(code)},
                                       {"Compte", Variant("411100")},
                                       {"ModeReg", Variant(modeReg)}});
    }

    /// An invoice row, made the invoice in hand with its table open as the header step leaves
    /// them; its amounts in euros unless `euro` is false.
    void addInvoice(const QString &code, const char *client, const char *modReg, const char *date,
                    double totalTTC, double acompte, bool avoir = false, bool euro = true)
    {
        add(QStringLiteral("Facture"), {{"Code", Variant(code)},
                                        {"CodeClient", Variant(client)},
                                        {"ModReg", Variant(modReg)},
                                        {"Date", Variant(runtime::CDate(Variant(date)))},
                                        {"TotalTTC", Variant(totalTTC)},
                                        {"Acompte", Variant(acompte)},
                                        {"Avoir", Variant(avoir)},
                                        {"CalculEuro", Variant(euro)}});
        objet->facture().CodeFacture = code;
        objet->facture().FactureEuro = euro;
        objet->facture().TableFacture = db().OpenRecordset(QStringLiteral("Facture"));
        objet->facture().TableFacture->SetIndex(QStringLiteral("Code"));
    }

    void addScheduleRow(const char *typeDoc, const char *numero, qint16 ligne)
    {
        add(QStringLiteral("FinancEcheancier"), {{"TypeDoc", Variant(typeDoc)},
                                                 {"NumeroDoc", Variant(numero)},
                                                 {"NLigne", Variant(ligne)},
                                                 {"MontantEcheance", Variant(1.0)}});
    }

    /// A document's schedule rows in key order, "NLigne|CodeTiers|MontantEcheance|
    /// PourcentageEcheance|DateEcheance|ModeDeReglement|CodeDevise|TypeEffet NbJour|
    /// LibelleEcheance".
    QStringList schedule(const QString &typeDoc, const QString &numero)
    {
        auto rs = db().OpenRecordset(QStringLiteral("FinancEcheancier"));
        rs->SetIndex(QStringLiteral("EcheanceDocument"));
        QStringList rows;
        const auto f = [&](const char *name) {
            const Variant v = rs->Fields(QString::fromLatin1(name)).Value();
            return v.isNull() ? QString() : runtime::CStr(v);
        };
        for (rs->MoveFirst(); !rs->EOF(); rs->MoveNext()) {
            if (f("TypeDoc") != typeDoc || f("NumeroDoc") != numero)
                continue;
            rows << QStringList{f("NLigne"),          f("CodeTiers"),
                                f("MontantEcheance"), f("PourcentageEcheance"),
                                f("DateEcheance"),    f("ModeDeReglement"),
                                f("CodeDevise"),      f("TypeEffet") + f("NbJour"),
                                f("LibelleEcheance")}
                        .join(QLatin1Char('|'));
        }
        rs->Close();
        return rows;
    }

    bool createdFlag(const QString &code)
    {
        auto rs = db().OpenRecordset(QStringLiteral("Facture"));
        rs->SetIndex(QStringLiteral("Code"));
        rs->Seek(QStringLiteral("="), {Variant(code)});
        const bool flag =
            runtime::CBool(rs->Fields(QStringLiteral("EcheanceCreeDansFinanc")).Value());
        rs->Close();
        return flag;
    }
};

} // namespace due_dates_test
