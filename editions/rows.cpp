#include "editions/rows_p.h"

#include "editions/text_lines_p.h"
#include "platform/dao/dao.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QDateTime>
#include <QFile>

namespace editions::detail
{

namespace
{

[[noreturn]] void fail(const QString &where, const QString &message)
{
    throw SchemaError(QStringLiteral("%1: %2").arg(where, message).toStdString());
}

runtime::Variant rowValue(const FieldSchema &f, const QString &raw, const RowsText &rows,
                          const QString &where)
{
    if (raw == QLatin1String("Null"))
        return runtime::Variant::null();
    QString s;
    if (raw.startsWith(QLatin1Char('@'))) {
        const auto found = rows.texts.constFind(raw.mid(1));
        if (found == rows.texts.constEnd())
            fail(where, QStringLiteral("no text named \"%1\"").arg(raw.mid(1)));
        s = *found;
    } else {
        s = Unquote(raw);
    }
    bool ok = true;
    runtime::Variant v;
    switch (f.type) {
    case dao::dbText:
    case dao::dbMemo: return runtime::Variant(s);
    case dao::dbBoolean: {
        const QString u = s.toUpper();
        if (u == QLatin1String("TRUE") || u == QLatin1String("VRAI") || u == QLatin1String("-1"))
            return runtime::Variant(true);
        if (u == QLatin1String("FALSE") || u == QLatin1String("FAUX") || u == QLatin1String("0"))
            return runtime::Variant(false);
        ok = false;
        break;
    }
    case dao::dbByte: v = quint8(s.toUShort(&ok)); break;
    case dao::dbInteger: v = s.toShort(&ok); break;
    case dao::dbLong: v = qint32(s.toInt(&ok)); break;
    case dao::dbCurrency: v = runtime::Currency::fromDouble(s.toDouble(&ok)); break;
    case dao::dbSingle: v = s.toFloat(&ok); break;
    case dao::dbDouble: v = s.toDouble(&ok); break;
    case dao::dbDate: {
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
        ok = dt.isValid();
        if (ok)
            v = runtime::FromQDateTime(dt);
        break;
    }
    default: fail(where, QStringLiteral("field %1 cannot be given in a row").arg(f.name));
    }
    if (!ok)
        fail(where, QStringLiteral("\"%1\" is not a value for %2").arg(s, f.name));
    return v;
}

} // namespace

RowsText ParseRows(const QString &name, const QString &text)
{
    RowsText rows;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString textName;
    QString block;
    bool inText = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("%1.rows:%2").arg(name).arg(i + 1);
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (inText) {
            if (line.trimmed() == QLatin1String("end")) {
                rows.texts.insert(textName, block);
                inText = false;
            } else {
                block += line + QStringLiteral("\r\n");
            }
            continue;
        }
        const QStringList t = Tokens(line);
        if (t.isEmpty())
            continue;
        if (t[0] == QLatin1String("text")) {
            if (t.size() != 2)
                fail(where, QStringLiteral("text takes one name"));
            textName = t[1];
            block.clear();
            inText = true;
        } else if (t[0] == QLatin1String("rows")) {
            if (t.size() != 2)
                fail(where, QStringLiteral("rows takes one table name"));
            rows.tables.push_back({t[1], {}});
        } else {
            if (rows.tables.empty())
                fail(where, QStringLiteral("a row belongs under a \"rows\" line"));
            std::vector<std::pair<QString, QString>> row;
            for (const QString &item : t) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    fail(where, QStringLiteral("\"%1\" is not field=value").arg(item));
                row.emplace_back(item.left(eq), item.mid(eq + 1));
            }
            rows.tables.back().second.push_back(std::move(row));
        }
    }
    if (inText)
        fail(name + QStringLiteral(".rows"), QStringLiteral("text %1 has no end").arg(textName));
    return rows;
}

RowsText LoadRows(const QString &name)
{
    QFile file(QStringLiteral(":/editions/rows/%1.rows").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw SchemaError(QStringLiteral("no rows named \"%1\"").arg(name).toStdString());
    return ParseRows(name, QString::fromUtf8(file.readAll()));
}

void InsertRows(dao::Database &db, const Schema &schema, const RowsText &rows)
{
    for (const auto &[tableName, tableRows] : rows.tables) {
        const TableSchema *table = schema.table(tableName);
        if (!table || tableRows.empty())
            continue;
        std::unique_ptr<dao::Recordset> rs = db.OpenRecordset(table->name, dao::dbOpenTable);
        int n = 0;
        for (const auto &row : tableRows) {
            const QString where =
                QStringLiteral("%1 row %2 of %3").arg(schema.name).arg(++n).arg(table->name);
            try {
                rs->AddNew();
                for (const auto &[fieldName, raw] : row) {
                    const FieldSchema *f = table->field(fieldName);
                    if (f)
                        rs->Fields(f->name).SetValue(rowValue(*f, raw, rows, where));
                }
                rs->Update();
            } catch (const runtime::Error &e) {
                fail(where, QStringLiteral("%1 (%2)").arg(e.description()).arg(e.number()));
            }
        }
        rs->Close();
    }
}

} // namespace editions::detail
