#include "conversions/solane/table_copy_statement.h"

namespace solane
{

namespace
{

QString litteral(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString TexteRequeteCopieTable(const QString &table, const QString &source,
                               const std::optional<QString> &code)
{
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" SELECT * FROM ") +
                  table + QStringLiteral(" IN ") + litteral(source);
    if (code)
        sql += QStringLiteral(" WHERE Code = ") + litteral(*code);
    return sql;
}

void RequeteCopieTable(dao::Database &DbSrc, dao::Database &DbDst, const QString &table,
                       const std::optional<QString> &code)
{
    DbDst.Execute(TexteRequeteCopieTable(table, DbSrc.Name(), code));
}

} // namespace solane
