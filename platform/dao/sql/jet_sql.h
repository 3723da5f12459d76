#pragma once

// The engine's translator from Jet's SQL dialect to SQLite: the statements the programs issue are
// parsed by a grammar of their own (lexer, parser, syntax tree) and written back as SQLite SQL in
// which every literal of the text is a bound parameter, so that a value never changes what a
// statement does. What the grammar does not know raises the engine's numbered error; a statement
// is never passed through untranslated.
//
// The SQL relies on the functions that RegisterJetFunctions (jet_functions.h) installs.

#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dao::sql
{

enum class StatementKind { Select, Insert, Update, Delete };

/// One translated statement.
struct Translation {
    StatementKind kind;
    /// SQLite SQL, parameters written as ?1, ?2, ... An INSERT starts with "INSERT INTO " and an
    /// UPDATE with "UPDATE ", so that the engine can put its conflict clause after the verb.
    /// Empty for the external append, which the engine builds itself.
    QString sql;
    /// Values for ?1..?n in storage form: Null, Long, Double or String (True is -1, a date
    /// literal its 'YYYY-MM-DD HH:MM:SS' text).
    std::vector<runtime::Variant> params;
    /// A SELECT over exactly one table, no join, no GROUP BY, no DISTINCT and no aggregate makes
    /// an updatable dynaset on that table (the name as written).
    std::optional<QString> updatableTable;
    /// When updatable: the same query with the table's rowid as result column 0, same params.
    QString sqlWithRowid;
    /// UPDATE / DELETE / INSERT: the target table as written.
    QString targetTable;
    /// INSERT INTO T [(cols)] SELECT ... FROM S IN 'path' [WHERE ...]: the engine attaches the
    /// file and builds the append itself.
    struct ExternalAppend {
        /// The path the literal holds (quotes undoubled); the engine binds it to ATTACH.
        QString path;
        /// S, as written.
        QString sourceTable;
        /// (cols) when given.
        std::optional<QStringList> targetColumns;
        /// SELECT * or SELECT S.*.
        bool allColumns = false;
        /// Otherwise the plain column names selected.
        QStringList selectColumns;
        /// The translated WHERE condition ("" when none), its columns written
        /// "schema"."S"."column" with the schema given to Translate.
        QString where;
        /// Values for ?1..?n inside `where`.
        std::vector<runtime::Variant> whereParams;
    };
    std::optional<ExternalAppend> external;
    /// INSERT INTO T SELECT * (or S.*) FROM S without a column list: the source table, whose
    /// fields the engine matches to T's by name, as Jet appends.
    std::optional<QString> wholeRowsFrom;
};

/// Translates one statement (an optional ";" may end it). Raises runtime::Error with Jet's
/// numbers: 3129 not a DELETE/INSERT/SELECT/UPDATE statement, 3075 syntax error in an expression
/// (also an unbalanced quote or bracket, a bad date literal, a wrong number of arguments),
/// 3085 unknown function, 3131 FROM clause (and DELETE), 3134 INSERT INTO, 3144 UPDATE,
/// 3141 SELECT (column list, GROUP BY, ORDER BY), 3142 characters after the end.
/// `externalSchema` is the SQLite schema name the engine attaches an external file as.
Translation Translate(const QString &jetSql, const QString &externalSchema = QStringLiteral("ext"));

} // namespace dao::sql
