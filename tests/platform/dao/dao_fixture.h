#pragma once

#include "platform/dao/dao.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace dao_test {

using dao::Variant;

/// The error number a call raises, 0 when it raises none.
inline int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const runtime::Error &e) {
        return e.number();
    }
    return 0;
}

struct FieldSpec {
    const char *name;
    int type;
    int size = 0;
    bool required = false;
    const char *defaultValue = nullptr;
    bool allowZeroLength = false;
    int attributes = 0;
};

struct IndexSpec {
    const char *name;
    const char *fields;
    bool primary = false;
    bool unique = false;
};

inline void createTable(dao::Database &db, const QString &name, std::vector<FieldSpec> fields,
                        std::vector<IndexSpec> indexes = {})
{
    auto t = db.CreateTableDef(name);
    for (const FieldSpec &f : fields) {
        auto fld = t->CreateField(QString::fromUtf8(f.name), f.type, f.size);
        if (f.defaultValue)
            fld->SetDefaultValue(QString::fromUtf8(f.defaultValue));
        fld->SetRequired(f.required);
        fld->SetAllowZeroLength(f.allowZeroLength);
        if (f.attributes)
            fld->SetAttributes(f.attributes);
        t->Fields().Append(std::move(fld));
    }
    for (const IndexSpec &i : indexes) {
        auto idx = t->CreateIndex(QString::fromUtf8(i.name));
        idx->SetFields(QString::fromUtf8(i.fields));
        idx->SetPrimary(i.primary);
        idx->SetUnique(i.unique);
        t->Indexes().Append(std::move(idx));
    }
    db.TableDefs().Append(std::move(t));
}

/// Adds records of text keys, with a label made from each, to a table with Code and Libelle.
inline void addCodes(dao::Database &db, const QString &table, const QStringList &codes)
{
    auto rs = db.OpenRecordset(table);
    for (const QString &code : codes) {
        rs->AddNew();
        rs->Fields("Code").SetValue(code);
        rs->Fields("Libelle").SetValue(QStringLiteral("Libellé ") + code);
        rs->Update();
    }
}

/// The codes of a table, in order.
inline QStringList codes(dao::Database &db, const QString &table)
{
    QStringList list;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT Code FROM ") + table +
                               QStringLiteral(" ORDER BY Code"));
    for (; !rs->EOF(); rs->MoveNext())
        list << runtime::CStr(rs->Fields("Code").Value());
    return list;
}

/// A test's own folder with a new database in it.
class DaoTest : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
    QString path = folder.file(QStringLiteral("Fortem.mdb"));

    std::unique_ptr<dao::Database> create()
    {
        return dao::DBEngine().Workspaces(0).CreateDatabase(path);
    }
    /// A second database of the test's folder, with the same table as the first.
    std::unique_ptr<dao::Database> create2()
    {
        auto db = dao::DBEngine().Workspaces(0).CreateDatabase(folder.file(QStringLiteral("Autre.mdb")));
        createTable(*db, "Client", {{"Code", dao::dbText, 8, true}});
        return db;
    }
    std::unique_ptr<dao::Database> open(bool readOnly = false)
    {
        return dao::DBEngine().Workspaces(0).OpenDatabase(path, Variant(), Variant(readOnly));
    }
    static QByteArray bytes(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace dao_test
