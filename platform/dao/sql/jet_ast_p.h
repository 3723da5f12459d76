#pragma once

// Syntax tree of the Jet statements the translator accepts.

#include "platform/dao/sql/jet_sql.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace dao::sql::detail
{

struct SelectStmt;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

/// The functions of the dialect, by meaning.
enum class Function {
    Left,
    Right,
    Mid,
    Len,
    Trim,
    LTrim,
    RTrim,
    UCase,
    LCase,
    IIf,
    Nz,
    Now,
    Date,
    Format,
    Count,
    Sum,
    Min,
    Max,
    Avg,
};

struct Expr {
    enum class Kind {
        Literal, // value in storage form, literal its kind
        Null,
        Column,  // [qualifier.]name
        Negate,  // - args[0]
        Not,     // NOT args[0]
        Arith,   // args[0] op args[1], op one of + - * /
        Concat,  // args[0] & args[1] & ...
        Compare, // args[0] op args[1], op one of = <> < > <= >=
        And,
        Or,
        IsNull,   // args[0] IS [NOT] NULL
        Like,     // args[0] [NOT] LIKE args[1]
        InList,   // args[0] [NOT] IN (args[1..])
        InSelect, // args[0] [NOT] IN (subquery)
        Between,  // args[0] [NOT] BETWEEN args[1] AND args[2]
        Call,     // function(args); Count(*) has no args
    };
    enum class LiteralKind { Text, Number, Boolean, Date };

    Kind kind;
    runtime::Variant value;
    runtime::Variant languageValue; // Boolean and Date literals as the language holds them
    LiteralKind literal = LiteralKind::Text;
    QString qualifier;
    QString name;
    QString op;
    Function function = Function::Left;
    bool negated = false;
    bool star = false; // Count(*)
    std::vector<ExprPtr> args;
    std::unique_ptr<SelectStmt> subquery;

    explicit Expr(Kind k) : kind(k) {}
    bool isPredicate() const
    {
        switch (kind) {
        case Kind::Not:
        case Kind::Compare:
        case Kind::And:
        case Kind::Or:
        case Kind::IsNull:
        case Kind::Like:
        case Kind::InList:
        case Kind::InSelect:
        case Kind::Between: return true;
        default: return false;
        }
    }
};

struct TableRef {
    QString name;
    QString alias;
};

/// One table, or a join of two.
struct FromItem {
    enum class Join { Inner, Left, Right };
    std::optional<TableRef> table;
    Join join = Join::Inner;
    std::unique_ptr<FromItem> left, right;
    ExprPtr on;
};

struct ResultColumn {
    enum class Kind { All, TableAll, Expression };
    Kind kind = Kind::Expression;
    QString qualifier; // TableAll
    ExprPtr expr;
    QString alias;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct SelectStmt {
    bool distinct = false;
    std::vector<ResultColumn> columns;
    std::unique_ptr<FromItem> from;
    std::optional<QString> externalPath; // FROM S IN 'path'
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
};

struct InsertStmt {
    QString table;
    std::optional<QStringList> columns;
    std::vector<ExprPtr> values; // VALUES form
    std::unique_ptr<SelectStmt> select;
};

struct Assignment {
    QString column;
    ExprPtr value;
};

struct UpdateStmt {
    QString table;
    std::vector<Assignment> assignments;
    ExprPtr where;
};

struct DeleteStmt {
    QString table;
    ExprPtr where;
};

struct Statement {
    StatementKind kind = StatementKind::Select;
    std::unique_ptr<SelectStmt> select;
    std::unique_ptr<InsertStmt> insert;
    std::unique_ptr<UpdateStmt> update;
    std::unique_ptr<DeleteStmt> remove;
};

/// Parses one statement; raises runtime::Error with Jet's number on a fault.
Statement Parse(const QString &sql);

} // namespace dao::sql::detail
