#include "platform/dao/sql/jet_sql.h"

#include "platform/dao/sql/jet_ast_p.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <functional>

namespace dao::sql
{

using namespace detail;

namespace
{

constexpr int ErrExpression = 3075;
constexpr int ErrFrom = 3131;
constexpr int ErrInsert = 3134;

QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool isAggregate(Function f)
{
    return f == Function::Count || f == Function::Sum || f == Function::Min || f == Function::Max ||
           f == Function::Avg;
}

bool containsAggregate(const Expr *e)
{
    if (!e)
        return false;
    if (e->kind == Expr::Kind::Call && isAggregate(e->function))
        return true;
    for (const ExprPtr &a : e->args) {
        if (containsAggregate(a.get()))
            return true;
    }
    return false;
}

// Writes the syntax tree as SQLite SQL, binding every literal.
class Writer
{
public:
    explicit Writer(std::vector<runtime::Variant> &params) : params_(params) {}

    /// How a column reference is written; the default keeps it as the statement has it.
    std::function<QString(const Expr &)> columnWriter;
    /// Refuses subqueries (the external append's condition) with this number when set.
    int subqueryFault = 0;

    QString bind(const runtime::Variant &v)
    {
        params_.push_back(v);
        return QLatin1Char('?') + QString::number(params_.size());
    }

    // An expression whose value is used: a comparison gives Jet's -1 for True.
    QString value(const Expr &e)
    {
        if (e.isPredicate())
            return QLatin1String("(-") + predicate(e) + QLatin1Char(')');
        switch (e.kind) {
        case Expr::Kind::Literal: return bind(e.value);
        case Expr::Kind::Null: return QStringLiteral("NULL");
        case Expr::Kind::Column:
            if (columnWriter)
                return columnWriter(e);
            return e.qualifier.isEmpty() ? quoted(e.name)
                                         : quoted(e.qualifier) + QLatin1Char('.') + quoted(e.name);
        case Expr::Kind::Negate: return QLatin1String("(-") + value(*e.args[0]) + QLatin1Char(')');
        case Expr::Kind::Arith: return arithmetic(e);
        case Expr::Kind::Concat: {
            QStringList parts;
            for (const ExprPtr &a : e.args) {
                // True and #date# read as the language writes them; a column's value is
                // converted by jet_concat itself.
                if (a->kind == Expr::Kind::Literal && (a->literal == Expr::LiteralKind::Boolean ||
                                                       a->literal == Expr::LiteralKind::Date))
                    parts << bind(runtime::CStr(a->languageValue));
                else
                    parts << value(*a);
            }
            return QLatin1String("jet_concat(") + parts.join(QLatin1String(", ")) +
                   QLatin1Char(')');
        }
        case Expr::Kind::Call: return call(e);
        default: break;
        }
        runtime::Raise(ErrExpression);
    }

    // An expression used as a condition (WHERE, ON, HAVING, IIf).
    QString predicate(const Expr &e)
    {
        switch (e.kind) {
        case Expr::Kind::And:
        case Expr::Kind::Or: {
            // Operands are written one after the other so that parameters number in text order.
            const QString a = predicate(*e.args[0]);
            const QString b = predicate(*e.args[1]);
            return QLatin1Char('(') + a +
                   (e.kind == Expr::Kind::And ? QLatin1String(" AND ") : QLatin1String(" OR ")) +
                   b + QLatin1Char(')');
        }
        case Expr::Kind::Not:
            return QLatin1String("(NOT ") + predicate(*e.args[0]) + QLatin1Char(')');
        case Expr::Kind::Compare: {
            const Expr &l = *e.args[0];
            const Expr &r = *e.args[1];
            QString left = value(l);
            QString right = value(r);
            // Jet compares text without regard to case; a column brings its own NOCASE.
            if (l.kind != Expr::Kind::Column && r.kind != Expr::Kind::Column)
                right += QLatin1String(" COLLATE NOCASE");
            return QLatin1Char('(') + left + QLatin1Char(' ') + e.op + QLatin1Char(' ') + right +
                   QLatin1Char(')');
        }
        case Expr::Kind::IsNull:
            return QLatin1Char('(') + value(*e.args[0]) +
                   (e.negated ? QLatin1String(" IS NOT NULL)") : QLatin1String(" IS NULL)"));
        case Expr::Kind::Like: {
            const QString v = value(*e.args[0]);
            const QString pattern = value(*e.args[1]);
            const QString like =
                QLatin1String("jet_like(") + v + QLatin1String(", ") + pattern + QLatin1Char(')');
            return e.negated ? QLatin1String("(NOT ") + like + QLatin1Char(')') : like;
        }
        case Expr::Kind::InList: {
            QString out =
                QLatin1Char('(') + noCase(*e.args[0]) + notWord(e) + QLatin1String("IN (");
            for (size_t i = 1; i < e.args.size(); ++i)
                out += (i > 1 ? QLatin1String(", ") : QLatin1String("")) + value(*e.args[i]);
            return out + QLatin1String("))");
        }
        case Expr::Kind::InSelect: {
            if (subqueryFault)
                runtime::Raise(subqueryFault);
            const QString v = noCase(*e.args[0]);
            return QLatin1Char('(') + v + notWord(e) + QLatin1String("IN (") + select(*e.subquery) +
                   QLatin1String("))");
        }
        case Expr::Kind::Between: {
            const QString v = noCase(*e.args[0]);
            const QString low = value(*e.args[1]);
            const QString high = value(*e.args[2]);
            return QLatin1Char('(') + v + notWord(e) + QLatin1String("BETWEEN ") + low +
                   QLatin1String(" AND ") + high + QLatin1Char(')');
        }
        default: return value(e);
        }
    }

    QString select(const SelectStmt &s, bool withRowid = false)
    {
        if (s.externalPath)
            runtime::Raise(ErrFrom);
        QString out = QStringLiteral("SELECT ");
        if (s.distinct)
            out += QLatin1String("DISTINCT ");
        if (withRowid) {
            const TableRef &t = *s.from->table;
            out += quoted(t.alias.isEmpty() ? t.name : t.alias) + QLatin1String(".rowid, ");
        }
        QStringList columns;
        int unnamed = 0;
        for (const ResultColumn &c : s.columns) {
            switch (c.kind) {
            case ResultColumn::Kind::All: columns << QStringLiteral("*"); break;
            case ResultColumn::Kind::TableAll:
                columns << quoted(c.qualifier) + QLatin1String(".*");
                break;
            case ResultColumn::Kind::Expression: {
                QString col = value(*c.expr);
                if (s.distinct && c.expr->kind != Expr::Kind::Column)
                    col += QLatin1String(" COLLATE NOCASE");
                // Jet names an expression without alias Expr1000, Expr1001, ...
                if (!c.alias.isEmpty())
                    col += QLatin1String(" AS ") + quoted(c.alias);
                else if (c.expr->kind != Expr::Kind::Column)
                    col += QLatin1String(" AS ") +
                           quoted(QStringLiteral("Expr%1").arg(1000 + unnamed++));
                columns << col;
                break;
            }
            }
        }
        out += columns.join(QLatin1String(", "));
        out += QLatin1String(" FROM ") + from(*s.from);
        if (s.where)
            out += QLatin1String(" WHERE ") + predicate(*s.where);
        if (!s.groupBy.empty()) {
            QStringList items;
            for (const ExprPtr &g : s.groupBy)
                items << noCase(*g);
            out += QLatin1String(" GROUP BY ") + items.join(QLatin1String(", "));
        }
        if (s.having)
            out += QLatin1String(" HAVING ") + predicate(*s.having);
        if (!s.orderBy.empty()) {
            QStringList items;
            for (const OrderItem &o : s.orderBy)
                items << noCase(*o.expr) +
                             (o.descending ? QLatin1String(" DESC") : QLatin1String(""));
            out += QLatin1String(" ORDER BY ") + items.join(QLatin1String(", "));
        }
        return out;
    }

private:
    static QString notWord(const Expr &e)
    {
        return e.negated ? QStringLiteral(" NOT ") : QStringLiteral(" ");
    }

    // A value compared, grouped or sorted as text without regard to case; a column keeps its
    // own collation (and its index).
    QString noCase(const Expr &e)
    {
        if (e.kind == Expr::Kind::Column)
            return value(e);
        return QLatin1Char('(') + value(e) + QLatin1String(" COLLATE NOCASE)");
    }

    QString arithmetic(const Expr &e)
    {
        const QString a = value(*e.args[0]);
        const QString b = value(*e.args[1]);
        // + joins two texts and moves a date; - gives days between dates: functions do both.
        if (e.op == u"+")
            return QLatin1String("jet_add(") + a + QLatin1String(", ") + b + QLatin1Char(')');
        if (e.op == u"-")
            return QLatin1String("jet_sub(") + a + QLatin1String(", ") + b + QLatin1Char(')');
        if (e.op == u"/") // Jet divides whole numbers into a fraction
            return QLatin1String("(CAST(") + a + QLatin1String(" AS REAL) / ") + b +
                   QLatin1Char(')');
        return QLatin1Char('(') + a + QLatin1String(" * ") + b + QLatin1Char(')');
    }

    QString call(const Expr &e)
    {
        QStringList args;
        auto plain = [&](const char *name) {
            for (const ExprPtr &a : e.args)
                args << value(*a);
            return QLatin1String(name) + QLatin1Char('(') + args.join(QLatin1String(", ")) +
                   QLatin1Char(')');
        };
        switch (e.function) {
        case Function::Left: return plain("jet_left");
        case Function::Right: return plain("jet_right");
        case Function::Mid: return plain("jet_mid");
        case Function::Len: return plain("jet_len");
        case Function::Trim: return plain("jet_trim");
        case Function::LTrim: return plain("jet_ltrim");
        case Function::RTrim: return plain("jet_rtrim");
        case Function::UCase: return plain("jet_ucase");
        case Function::LCase: return plain("jet_lcase");
        case Function::Format: return plain("jet_format");
        case Function::Now: return QStringLiteral("jet_now()");
        case Function::Date: return QStringLiteral("jet_date()");
        case Function::IIf: {
            const QString condition = predicate(*e.args[0]);
            const QString yes = value(*e.args[1]);
            const QString no = value(*e.args[2]);
            return QLatin1String("(CASE WHEN ") + condition + QLatin1String(" THEN ") + yes +
                   QLatin1String(" ELSE ") + no + QLatin1String(" END)");
        }
        case Function::Nz: {
            // In a query Nz without a second value gives the empty text.
            const QString v = value(*e.args[0]);
            const QString other = e.args.size() > 1 ? value(*e.args[1]) : QStringLiteral("''");
            return QLatin1String("COALESCE(") + v + QLatin1String(", ") + other + QLatin1Char(')');
        }
        case Function::Count:
            if (e.star)
                return QStringLiteral("count(*)");
            return plain("count");
        case Function::Sum: return plain("sum");
        case Function::Min: return plain("min");
        case Function::Max: return plain("max");
        case Function::Avg: return plain("avg");
        }
        runtime::Raise(ErrExpression);
    }

    QString from(const FromItem &f)
    {
        if (f.table) {
            QString out = quoted(f.table->name);
            if (!f.table->alias.isEmpty())
                out += QLatin1String(" AS ") + quoted(f.table->alias);
            return out;
        }
        static const char *const joins[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN "};
        QString out = from(*f.left) + QLatin1String(joins[int(f.join)]);
        // A join on the right keeps its parentheses; on the left they change nothing.
        out +=
            f.right->table ? from(*f.right) : QLatin1Char('(') + from(*f.right) + QLatin1Char(')');
        out += QLatin1String(" ON ");
        return out + predicate(*f.on);
    }

    std::vector<runtime::Variant> &params_;
};

bool isUpdatable(const SelectStmt &s)
{
    if (!s.from->table || s.distinct || !s.groupBy.empty() || s.having)
        return false;
    for (const ResultColumn &c : s.columns) {
        if (containsAggregate(c.expr.get()))
            return false;
    }
    for (const OrderItem &o : s.orderBy) {
        if (containsAggregate(o.expr.get()))
            return false;
    }
    return true;
}

// INSERT INTO T [(cols)] SELECT cols FROM S IN 'path' [WHERE e]: the parts the engine needs.
Translation::ExternalAppend externalAppend(const InsertStmt &ins, const QString &schema)
{
    const SelectStmt &s = *ins.select;
    if (s.distinct || !s.groupBy.empty() || s.having || !s.orderBy.empty())
        runtime::Raise(ErrInsert);
    Translation::ExternalAppend ext;
    ext.path = *s.externalPath;
    ext.sourceTable = s.from->table->name;
    ext.targetColumns = ins.columns;
    auto ofSource = [&](const QString &qualifier) {
        return qualifier.isEmpty() || qualifier.compare(ext.sourceTable, Qt::CaseInsensitive) == 0;
    };
    for (const ResultColumn &c : s.columns) {
        if (s.columns.size() == 1 &&
            (c.kind == ResultColumn::Kind::All ||
             (c.kind == ResultColumn::Kind::TableAll && ofSource(c.qualifier)))) {
            ext.allColumns = true;
            break;
        }
        if (c.kind != ResultColumn::Kind::Expression || c.expr->kind != Expr::Kind::Column ||
            !c.alias.isEmpty() || !ofSource(c.expr->qualifier))
            runtime::Raise(ErrInsert);
        ext.selectColumns << c.expr->name;
    }
    if (ins.columns && !ext.allColumns && ins.columns->size() != ext.selectColumns.size())
        runtime::Raise(ErrInsert);
    if (s.where) {
        Writer w(ext.whereParams);
        w.subqueryFault = ErrInsert;
        const QString prefix =
            quoted(schema) + QLatin1Char('.') + quoted(ext.sourceTable) + QLatin1Char('.');
        w.columnWriter = [&](const Expr &col) {
            if (!ofSource(col.qualifier))
                runtime::Raise(ErrInsert);
            return prefix + quoted(col.name);
        };
        ext.where = w.predicate(*s.where);
    }
    return ext;
}

QString insertSql(const InsertStmt &ins, Writer &w)
{
    QString out = QLatin1String("INSERT INTO ") + quoted(ins.table);
    auto columnList = [](const QStringList &names) {
        QStringList q;
        for (const QString &n : names)
            q << quoted(n);
        return QLatin1String(" (") + q.join(QLatin1String(", ")) + QLatin1Char(')');
    };
    if (!ins.select) {
        if (ins.columns)
            out += columnList(*ins.columns);
        QStringList values;
        for (const ExprPtr &v : ins.values)
            values << w.value(*v);
        return out + QLatin1String(" VALUES (") + values.join(QLatin1String(", ")) +
               QLatin1Char(')');
    }
    const SelectStmt &s = *ins.select;
    if (ins.columns) {
        const bool wholeRows =
            s.columns.size() == 1 && s.columns[0].kind != ResultColumn::Kind::Expression;
        if (!wholeRows && ins.columns->size() != qsizetype(s.columns.size()))
            runtime::Raise(ErrInsert);
        return out + columnList(*ins.columns) + QLatin1Char(' ') + w.select(s);
    }
    // Jet appends by name: the selected columns name the target's.
    QStringList names;
    for (const ResultColumn &c : s.columns) {
        if (c.kind != ResultColumn::Kind::Expression) {
            names.clear(); // whole rows go by position
            break;
        }
        if (!c.alias.isEmpty())
            names << c.alias;
        else if (c.expr->kind == Expr::Kind::Column)
            names << c.expr->name;
        else
            runtime::Raise(ErrInsert);
    }
    if (!names.isEmpty())
        out += columnList(names);
    return out + QLatin1Char(' ') + w.select(s);
}

} // namespace

Translation Translate(const QString &jetSql, const QString &externalSchema)
{
    const Statement st = Parse(jetSql);
    Translation t;
    t.kind = st.kind;
    Writer w(t.params);
    switch (st.kind) {
    case StatementKind::Select: {
        const SelectStmt &s = *st.select;
        t.sql = w.select(s);
        if (isUpdatable(s)) {
            t.updatableTable = s.from->table->name;
            std::vector<runtime::Variant> again;
            Writer w2(again);
            t.sqlWithRowid = w2.select(s, true);
        }
        break;
    }
    case StatementKind::Insert: {
        const InsertStmt &ins = *st.insert;
        t.targetTable = ins.table;
        if (ins.select && ins.select->externalPath)
            t.external = externalAppend(ins, externalSchema);
        else
            t.sql = insertSql(ins, w);
        if (ins.select && !ins.select->externalPath && !ins.columns &&
            ins.select->columns.size() == 1 &&
            ins.select->columns[0].kind != ResultColumn::Kind::Expression && ins.select->from &&
            ins.select->from->table)
            t.wholeRowsFrom = ins.select->from->table->name;
        break;
    }
    case StatementKind::Update: {
        const UpdateStmt &u = *st.update;
        t.targetTable = u.table;
        QStringList sets;
        for (const Assignment &a : u.assignments)
            sets << quoted(a.column) + QLatin1String(" = ") + w.value(*a.value);
        t.sql = QLatin1String("UPDATE ") + quoted(u.table) + QLatin1String(" SET ") +
                sets.join(QLatin1String(", "));
        if (u.where)
            t.sql += QLatin1String(" WHERE ") + w.predicate(*u.where);
        break;
    }
    case StatementKind::Delete: {
        const DeleteStmt &d = *st.remove;
        t.targetTable = d.table;
        t.sql = QLatin1String("DELETE FROM ") + quoted(d.table);
        if (d.where)
            t.sql += QLatin1String(" WHERE ") + w.predicate(*d.where);
        break;
    }
    }
    return t;
}

} // namespace dao::sql
