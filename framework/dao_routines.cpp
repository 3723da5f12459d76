#include "framework/dao_routines.h"

#include "framework/services.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <optional>

namespace framework
{

using runtime::Variant;

std::unique_ptr<dao::Database> OuvreBase(const std::vector<Variant> &args)
{
    std::unique_ptr<dao::Database> db;
    if (!args.empty() && args.size() <= 4) {
        const auto arg = [&](size_t i) { return i < args.size() ? args[i] : Variant(); };
        db = dao::DBEngine().Workspaces(0).OpenDatabase(runtime::CStr(args[0]), arg(1), arg(2),
                                                        arg(3));
    }
    dao::DBEngine().Idle(dao::dbFreeLocks);
    return db;
}

std::unique_ptr<dao::Recordset> OuvreTable(dao::Database &db, const std::vector<Variant> &args)
{
    if (args.empty() || args.size() > 3)
        return nullptr;
    const int type = args.size() > 1 ? int(runtime::CLng(args[1])) : 0;
    const int options = args.size() > 2 ? int(runtime::CLng(args[2])) : 0;
    return db.OpenRecordset(runtime::CStr(args[0]), type, options);
}

bool Cherche(dao::Recordset *rs, const QString &comparison, const std::vector<Variant> &keys)
{
    return Cherche(rs, comparison, keys, SeekPolicy{});
}

bool Cherche(dao::Recordset *rs, const QString &comparison, const std::vector<Variant> &keys,
             const SeekPolicy &policy)
{
    if (!rs)
        return false;
    if (keys.empty() || keys.size() > 8) {
        if (policy.wrongKeyCount)
            policy.wrongKeyCount();
        else
            Message(QStringLiteral("!#Nombre d'arguments incorrect !"));
        return false;
    }
    const QString title = QStringLiteral("Tache (SA)");
    try {
        rs->Seek(comparison, keys);
        const bool found = !rs->NoMatch();
        if (policy.afterSeek)
            policy.afterSeek();
        return found;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        if (policy.reportError)
            policy.reportError(title);
        else
            AfficheErreur(title);
        return false;
    }
}

bool TableVide(dao::Recordset *rs, const Variant &titre)
{
    bool empty = false;
    try {
        std::optional<QByteArray> current;
        try {
            if (rs)
                current = rs->Bookmark();
        } catch (const runtime::Error &) {
            // No current record: the recordset is left on its first record.
        }
        empty = SansEnregistrement(rs) == 1;
        if (empty && !titre.isEmpty())
            Message(QStringLiteral("i#La table est vide.@Aucun traitement n'est possible"),
                    runtime::CStr(titre));
        else if (!empty && current)
            rs->SetBookmark(*current);
    } catch (const runtime::Error &) {
        // A broken recordset, or a Null title: the answer stands, nothing is raised.
    }
    return empty;
}

qint16 SansEnregistrement(dao::Recordset *rs)
{
    qint16 result = 1;
    try {
        if (rs) {
            rs->MoveFirst();
            if (!rs->BOF())
                result = 0;
        }
    } catch (const runtime::Error &) {
        // MoveFirst on an empty or closed recordset: no first record.
    }
    return result;
}

Variant ValeurChamp(dao::Recordset &rs, const Variant &champ)
{
    dao::Field &field = rs.Fields(champ);
    Variant value = field.Value();
    if (!value.isNull())
        return value;
    switch (field.Type()) {
    case dao::dbBoolean:
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbCurrency:
    case dao::dbSingle:
    case dao::dbDouble: return Variant(qint16(0));
    case dao::dbDate: return Variant();
    default: return Variant(QStringLiteral(""));
    }
}

bool MiseAJour(dao::Recordset &rs)
{
    rs.Update(dao::dbUpdateRegular, false);
    return false;
}

void FermeTable(std::unique_ptr<dao::Recordset> &rs)
{
    if (!rs)
        return;
    try {
        rs->Close();
    } catch (const runtime::Error &) {
        // The variable is emptied all the same.
    }
    rs.reset();
}

void FermeBase(std::unique_ptr<dao::Database> &db)
{
    if (!db)
        return;
    try {
        db->Close();
    } catch (const runtime::Error &) {
        // The variable is emptied all the same.
    }
    db.reset();
}

} // namespace framework
