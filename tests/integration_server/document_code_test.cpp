#include "server_fixture.h"

#include "integration_server/document_code.h"
#include "platform/dao/dao.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"

#include <optional>

using namespace integration_server;
using namespace server_test;
using runtime::Variant;

namespace
{

/// A company database holding one table "Facture" keyed by `Code` of the given type, and its
/// company INI.
class NewCode : public ServerTest
{
protected:
    Societe societe;
    int caseNumber = 0;

    std::unique_ptr<dao::Recordset> table(int type, const QList<Variant> &codes)
    {
        const QString path = folder.file(QStringLiteral("base%1.mdb").arg(++caseNumber));
        societe = Societe{};
        societe.FichierIniSociete = folder.file(QStringLiteral("Ste%1.ini").arg(caseNumber));
        societe.BaseSociete = dao::DBEngine().Workspaces(0).CreateDatabase(path);
        auto def = societe.BaseSociete->CreateTableDef(QStringLiteral("Facture"));
        def->Fields().Append(def->CreateField(QStringLiteral("Code"), type, 8));
        auto index = def->CreateIndex(QStringLiteral("Code"));
        index->SetFields(QStringLiteral("Code"));
        index->SetPrimary(true);
        def->Indexes().Append(std::move(index));
        societe.BaseSociete->TableDefs().Append(std::move(def));

        auto rs = societe.BaseSociete->OpenRecordset(QStringLiteral("Facture"));
        for (const Variant &code : codes) {
            rs->AddNew();
            rs->Fields(QStringLiteral("Code")).SetValue(code);
            rs->Update();
        }
        rs->SetIndex(QStringLiteral("Code"));
        return rs;
    }

    QString lastCodeKey() const
    {
        QString out;
        ini::GetPrivateProfileString(QStringLiteral("Facture"), QStringLiteral("Dernier code"),
                                     QStringLiteral("<absent>"), out, 500,
                                     societe.FichierIniSociete);
        return out;
    }
};

TEST_F(NewCode, TextCodesFollowTheLastCodeAndNeverComeBackTakenOrTooLong)
{
    struct Case {
        const char *what;
        QList<Variant> codes;
        std::optional<QString> lastCode; // none: the INI has no key
        QString expected;
    };
    const Case cases[] = {
        {"empty table", {}, std::nullopt, "00000001"},
        {"last code not in the table", {"F0001"}, "F0100", "F0100"},
        {"prefix and zeros kept", {"FA000099"}, "FA000099", "FA000100"},
        {"digits only", {"00000009"}, "00000009", "00000010"},
        {"INI value trimmed", {"F0004"}, "  F0004 ", "F0005"},
        {"key missing: the table's last code", {"F0001", "F0007"}, std::nullopt, "F0008"},
        {"key empty: the table's last code", {"F0001", "F0007"}, "", "F0008"},
        {"candidate taken: restart from the last code",
         {"F0001", "F0002", "F0009"},
         "F0001",
         "F0010"},
        {"ending with a letter: restart from the last code",
         {"F000000A", "F0000041"},
         "F000000A",
         "F0000042"},
        {"nine digits too long: restart from the last code",
         {"99999999", "A0000001"},
         "99999999",
         "A0000002"},
        {"a last code too long is not given out", {"F0003"}, "FACT000001", "F0004"},
        {"nothing fits after the restart", {"99999999"}, "99999999", ""},
        {"the only candidates are taken", {"F10", "F9"}, "F9", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto rs = table(dao::dbText, c.codes);
        if (c.lastCode)
            ini::WritePrivateProfileString(QStringLiteral("Facture"),
                                           QStringLiteral("Dernier code"), *c.lastCode,
                                           societe.FichierIniSociete);
        if (!c.codes.isEmpty())
            rs->MoveFirst();
        const Variant code = NouveauCodeDocument(etat, societe, *rs, QStringLiteral("Code"), 8);
        EXPECT_EQ(runtime::CStr(code), c.expected);
        if (!c.codes.isEmpty()) {
            EXPECT_EQ(runtime::CStr(rs->Fields(QStringLiteral("Code")).Value()),
                      runtime::CStr(c.codes.first()))
                << "the caller's record stays current";
        }
        if (!c.codes.isEmpty() && !c.lastCode) {
            EXPECT_EQ(lastCodeKey(), "") << "the missing key is created empty";
        }
    }
}

TEST_F(NewCode, AGivenStartingCodeComesBeforeTheIni)
{
    auto rs = table(dao::dbText, {"F0001"});
    ini::WritePrivateProfileString(QStringLiteral("Facture"), QStringLiteral("Dernier code"),
                                   QStringLiteral("F0500"), societe.FichierIniSociete);
    EXPECT_EQ(runtime::CStr(NouveauCodeDocument(etat, societe, *rs, QStringLiteral("Code"), 8,
                                                Variant("F0001"))),
              "F0002");
}

TEST_F(NewCode, NumericCodesCountOnFromTheLastOne)
{
    struct Case {
        QList<Variant> codes;
        qint32 expected;
    };
    const Case cases[] = {
        {{}, 1},
        {{Variant(qint32(41)), Variant(qint32(7))}, 42},
    };
    for (const Case &c : cases) {
        auto rs = table(dao::dbLong, c.codes);
        const Variant code = NouveauCodeDocument(etat, societe, *rs, QStringLiteral("Code"), 8);
        EXPECT_EQ(runtime::CLng(code), c.expected);
    }
}

} // namespace
