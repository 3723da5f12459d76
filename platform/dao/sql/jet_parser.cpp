#include "platform/dao/sql/jet_ast_p.h"
#include "platform/dao/sql/jet_dates_p.h"
#include "platform/dao/sql/jet_lexer_p.h"
#include "platform/runtime/errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>
#include <utility>

namespace dao::sql::detail
{

namespace
{

// Jet's numbers for the faults of each part of a statement.
constexpr int ErrNotAStatement = 3129;
constexpr int ErrExpression = 3075;
constexpr int ErrFunction = 3085;
constexpr int ErrFrom = 3131;
constexpr int ErrInsert = 3134;
constexpr int ErrSelect = 3141;
constexpr int ErrAfterEnd = 3142;
constexpr int ErrUpdate = 3144;

// Words that end an expression or start a clause; a column with such a name is written in
// brackets. Left and Right are functions too: followed by "(" they are calls.
bool isReserved(const Token &t)
{
    static const char *const words[] = {
        "SELECT", "DISTINCT", "DISTINCTROW", "TOP",    "FROM",  "WHERE",  "GROUP",
        "BY",     "HAVING",   "ORDER",       "ASC",    "DESC",  "AS",     "INNER",
        "LEFT",   "RIGHT",    "OUTER",       "FULL",   "CROSS", "JOIN",   "ON",
        "INSERT", "INTO",     "VALUES",      "UPDATE", "SET",   "DELETE", "AND",
        "OR",     "NOT",      "IS",          "NULL",   "LIKE",  "IN",     "BETWEEN",
        "TRUE",   "FALSE",    "UNION",       "MOD",    "XOR",   "EQV",    "IMP"};
    if (t.type != TokenType::Name)
        return false;
    for (const char *w : words) {
        if (t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Operators of the language that the translator does not carry.
bool isUnsupportedOperator(const Token &t)
{
    return t.isWord(u"MOD") || t.isWord(u"XOR") || t.isWord(u"EQV") || t.isWord(u"IMP");
}

struct FunctionInfo {
    const char *name;
    Function function;
    int minArgs;
    int maxArgs;
    bool textVariant; // also written with "$"
};

const FunctionInfo *findFunction(const QString &written)
{
    static const FunctionInfo table[] = {
        {"Left", Function::Left, 2, 2, true},    {"Right", Function::Right, 2, 2, true},
        {"Mid", Function::Mid, 2, 3, true},      {"Len", Function::Len, 1, 1, false},
        {"Trim", Function::Trim, 1, 1, true},    {"LTrim", Function::LTrim, 1, 1, true},
        {"RTrim", Function::RTrim, 1, 1, true},  {"UCase", Function::UCase, 1, 1, true},
        {"LCase", Function::LCase, 1, 1, true},  {"IIf", Function::IIf, 3, 3, false},
        {"Nz", Function::Nz, 1, 2, false},       {"Now", Function::Now, 0, 0, false},
        {"Date", Function::Date, 0, 0, true},    {"Format", Function::Format, 1, 2, true},
        {"Count", Function::Count, 1, 1, false}, {"Sum", Function::Sum, 1, 1, false},
        {"Min", Function::Min, 1, 1, false},     {"Max", Function::Max, 1, 1, false},
        {"Avg", Function::Avg, 1, 1, false},
    };
    QString name = written;
    const bool dollar = name.endsWith(QLatin1Char('$'));
    if (dollar)
        name.chop(1);
    for (const FunctionInfo &f : table) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return dollar && !f.textVariant ? nullptr : &f;
    }
    return nullptr;
}

// #m/d/yyyy#, #m/d/yyyy hh:nn:ss#, #yyyy-mm-dd#, a time alone; US order as Jet SQL reads it,
// but a first number above 12 is the day, as Jet takes it.
std::optional<std::pair<QDate, QTime>> parseDateLiteral(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:(\\d{4})-(\\d{1,2})-(\\d{1,2})|(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2}))?"
                       "\\s*(?:(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(AM|PM)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (text.isEmpty() || !m.hasMatch())
        return std::nullopt;
    QDate date(1899, 12, 30);
    if (m.capturedLength(1) > 0) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (m.capturedLength(4) > 0) {
        int month = m.captured(4).toInt();
        int day = m.captured(5).toInt();
        int year = m.captured(6).toInt();
        if (m.capturedLength(6) == 2)
            year += year < 30 ? 2000 : 1900;
        if (month > 12 && day <= 12)
            std::swap(month, day);
        date = QDate(year, month, day);
    }
    QTime time(0, 0, 0);
    if (m.capturedLength(7) > 0) {
        int hour = m.captured(7).toInt();
        const QString half = m.captured(10).toUpper();
        if (!half.isEmpty()) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
        }
        time = QTime(hour, m.captured(8).toInt(), m.captured(9).toInt());
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::make_pair(date, time);
}

class Parser
{
public:
    explicit Parser(const QString &sql) : sql_(sql), toks_(Tokenize(sql)) {}

    Statement statement()
    {
        Statement st;
        const Token &first = peek();
        if (first.isWord(u"SELECT")) {
            st.kind = StatementKind::Select;
            st.select = select();
        } else if (first.isWord(u"INSERT")) {
            st.kind = StatementKind::Insert;
            st.insert = insert();
        } else if (first.isWord(u"UPDATE")) {
            st.kind = StatementKind::Update;
            st.update = update();
        } else if (first.isWord(u"DELETE")) {
            st.kind = StatementKind::Delete;
            st.remove = remove();
        } else {
            fail(ErrNotAStatement);
        }
        if (peek().isSymbol(u";"))
            take();
        if (peek().type != TokenType::End)
            fail(ErrAfterEnd);
        return st;
    }

private:
    // ---- tokens and faults

    const Token &peek(size_t ahead = 0) const
    {
        const size_t i = pos_ + ahead;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    const Token &take()
    {
        const Token &t = peek();
        if (pos_ < toks_.size() - 1)
            ++pos_;
        return t;
    }
    bool takeWord(QStringView word)
    {
        if (!peek().isWord(word))
            return false;
        take();
        return true;
    }
    bool takeSymbol(QStringView symbol)
    {
        if (!peek().isSymbol(symbol))
            return false;
        take();
        return true;
    }

    [[noreturn]] void fail(int number, const QString &detail = QString()) const
    {
        runtime::Raise(number, detail);
    }

    // A fault met where the clause expects something else; a token the lexer could not read
    // (unbalanced quote, bracket or date sign) is an expression fault wherever it stands.
    [[noreturn]] void unexpected(int number) const
    {
        if (peek().type == TokenType::Bad)
            failExpression();
        fail(number);
    }

    [[noreturn]] void failExpression() const
    {
        const qsizetype end = peek().type == TokenType::End ? sql_.size() : peek().end;
        const qsizetype begin = std::min(exprStart_, end);
        fail(ErrExpression, sql_.mid(begin, end - begin).trimmed());
    }

    void expectWord(QStringView word, int number)
    {
        if (!takeWord(word))
            unexpected(number);
    }
    void expectSymbol(QStringView symbol, int number)
    {
        if (!takeSymbol(symbol))
            unexpected(number);
    }

    // A table, column or alias name: bare (not a reserved word) or in brackets.
    std::optional<QString> takeName(bool allowReserved = false)
    {
        const Token &t = peek();
        if (t.type == TokenType::BracketName ||
            (t.type == TokenType::Name && t.text.back() != QLatin1Char('$') &&
             (allowReserved || !isReserved(t)))) {
            take();
            return t.text;
        }
        return std::nullopt;
    }
    QString expectName(int number)
    {
        const std::optional<QString> name = takeName();
        if (!name)
            unexpected(number);
        return *name;
    }

    // ---- statements

    std::unique_ptr<SelectStmt> select()
    {
        auto s = std::make_unique<SelectStmt>();
        expectWord(u"SELECT", ErrSelect);
        if (takeWord(u"DISTINCT"))
            s->distinct = true;
        if (peek().isWord(u"DISTINCTROW") || peek().isWord(u"TOP"))
            fail(ErrSelect);
        do {
            s->columns.push_back(resultColumn());
        } while (takeSymbol(u","));
        expectWord(u"FROM", ErrSelect);
        s->from = fromSource();
        if (peek().isWord(u"IN")) {
            // FROM S IN 'path': one table of another database file.
            if (!s->from->table || !s->from->table->alias.isEmpty())
                fail(ErrFrom);
            take();
            if (peek().type != TokenType::String)
                unexpected(ErrFrom);
            s->externalPath = take().text;
            if (peek().isWord(u"AS") || peek().isWord(u"INNER") || peek().isWord(u"LEFT") ||
                peek().isWord(u"RIGHT") || peek().isSymbol(u","))
                fail(ErrFrom);
        } else {
            fromJoins(s->from);
        }
        // A list of tables or a join of another kind.
        if (peek().isSymbol(u",") || peek().isWord(u"FULL") || peek().isWord(u"CROSS") ||
            peek().isWord(u"OUTER") || peek().isWord(u"JOIN") || peek().isWord(u"ON"))
            fail(ErrFrom);
        if (takeWord(u"WHERE"))
            s->where = expression();
        if (takeWord(u"GROUP")) {
            expectWord(u"BY", ErrSelect);
            do {
                s->groupBy.push_back(expression());
            } while (takeSymbol(u","));
        }
        if (takeWord(u"HAVING"))
            s->having = expression();
        if (takeWord(u"ORDER")) {
            expectWord(u"BY", ErrSelect);
            do {
                OrderItem item;
                item.expr = expression();
                if (takeWord(u"DESC"))
                    item.descending = true;
                else
                    takeWord(u"ASC");
                s->orderBy.push_back(std::move(item));
            } while (takeSymbol(u","));
        }
        return s;
    }

    ResultColumn resultColumn()
    {
        ResultColumn c;
        if (takeSymbol(u"*")) {
            c.kind = ResultColumn::Kind::All;
            return c;
        }
        const Token &t = peek();
        if ((t.type == TokenType::Name || t.type == TokenType::BracketName) &&
            peek(1).isSymbol(u".") && peek(2).isSymbol(u"*")) {
            c.kind = ResultColumn::Kind::TableAll;
            c.qualifier = take().text;
            take();
            take();
            return c;
        }
        c.expr = expression();
        if (takeWord(u"AS"))
            c.alias = expectName(ErrSelect);
        return c;
    }

    // A table (with an optional alias) or a parenthesised join.
    std::unique_ptr<FromItem> fromSource()
    {
        auto item = std::make_unique<FromItem>();
        if (takeSymbol(u"(")) {
            if (peek().isWord(u"SELECT"))
                fail(ErrFrom);
            item = fromSource();
            fromJoins(item);
            expectSymbol(u")", ErrFrom);
            return item;
        }
        TableRef ref;
        ref.name = expectName(ErrFrom);
        if (takeWord(u"AS"))
            ref.alias = expectName(ErrFrom);
        else if (const std::optional<QString> alias = takeName())
            ref.alias = *alias;
        item->table = std::move(ref);
        return item;
    }

    // a INNER|LEFT [OUTER]|RIGHT [OUTER] JOIN b ON e, repeated to the left.
    void fromJoins(std::unique_ptr<FromItem> &item)
    {
        for (;;) {
            FromItem::Join join;
            if (takeWord(u"INNER")) {
                join = FromItem::Join::Inner;
            } else if (takeWord(u"LEFT")) {
                join = FromItem::Join::Left;
                takeWord(u"OUTER");
            } else if (takeWord(u"RIGHT")) {
                join = FromItem::Join::Right;
                takeWord(u"OUTER");
            } else {
                return;
            }
            expectWord(u"JOIN", ErrFrom);
            auto joined = std::make_unique<FromItem>();
            joined->join = join;
            joined->left = std::move(item);
            joined->right = fromSource();
            expectWord(u"ON", ErrFrom);
            joined->on = expression();
            item = std::move(joined);
        }
    }

    std::unique_ptr<InsertStmt> insert()
    {
        auto s = std::make_unique<InsertStmt>();
        expectWord(u"INSERT", ErrInsert);
        expectWord(u"INTO", ErrInsert);
        s->table = expectName(ErrInsert);
        if (takeSymbol(u"(")) {
            QStringList columns;
            do {
                columns << columnName(s->table, ErrInsert);
            } while (takeSymbol(u","));
            expectSymbol(u")", ErrInsert);
            s->columns = columns;
        }
        if (takeWord(u"VALUES")) {
            expectSymbol(u"(", ErrInsert);
            do {
                s->values.push_back(expression());
            } while (takeSymbol(u","));
            expectSymbol(u")", ErrInsert);
            if (s->columns && s->columns->size() != qsizetype(s->values.size()))
                fail(ErrInsert);
        } else if (peek().isWord(u"SELECT")) {
            s->select = select();
        } else {
            unexpected(ErrInsert);
        }
        return s;
    }

    // A column of `table`, optionally written table.column.
    QString columnName(const QString &table, int number)
    {
        QString name = expectName(number);
        if (takeSymbol(u".")) {
            if (name.compare(table, Qt::CaseInsensitive) != 0)
                fail(number);
            const std::optional<QString> column = takeName(true);
            if (!column)
                unexpected(number);
            name = *column;
        }
        return name;
    }

    std::unique_ptr<UpdateStmt> update()
    {
        auto s = std::make_unique<UpdateStmt>();
        expectWord(u"UPDATE", ErrUpdate);
        s->table = expectName(ErrUpdate);
        expectWord(u"SET", ErrUpdate);
        do {
            Assignment a;
            a.column = columnName(s->table, ErrUpdate);
            expectSymbol(u"=", ErrUpdate);
            a.value = expression();
            s->assignments.push_back(std::move(a));
        } while (takeSymbol(u","));
        if (takeWord(u"WHERE"))
            s->where = expression();
        return s;
    }

    std::unique_ptr<DeleteStmt> remove()
    {
        auto s = std::make_unique<DeleteStmt>();
        expectWord(u"DELETE", ErrFrom);
        std::optional<QString> named;
        if (!takeSymbol(u"*") && !peek().isWord(u"FROM")) {
            named = expectName(ErrFrom); // DELETE T.* FROM T
            expectSymbol(u".", ErrFrom);
            expectSymbol(u"*", ErrFrom);
        }
        expectWord(u"FROM", ErrFrom);
        s->table = expectName(ErrFrom);
        if (named && named->compare(s->table, Qt::CaseInsensitive) != 0)
            fail(ErrFrom);
        if (takeWord(u"WHERE"))
            s->where = expression();
        return s;
    }

    // ---- expressions, by Jet's precedence: arithmetic, &, comparison, NOT, AND, OR.

    ExprPtr expression()
    {
        const qsizetype outer = exprStart_;
        exprStart_ = peek().begin;
        ExprPtr e = orExpr();
        // Another operand right after a whole expression: an operator is missing.
        const Token &t = peek();
        if (t.type == TokenType::Bad || t.type == TokenType::String ||
            t.type == TokenType::Number || t.type == TokenType::Date ||
            t.type == TokenType::BracketName || t.isSymbol(u"(") || isUnsupportedOperator(t) ||
            (t.type == TokenType::Name && !isReserved(t)))
            failExpression();
        exprStart_ = outer;
        return e;
    }

    static ExprPtr make(Expr::Kind kind, ExprPtr a = nullptr, ExprPtr b = nullptr)
    {
        auto e = std::make_unique<Expr>(kind);
        if (a)
            e->args.push_back(std::move(a));
        if (b)
            e->args.push_back(std::move(b));
        return e;
    }

    // Nesting is bounded so that a pathological statement fails instead of exhausting the stack.
    struct Nesting {
        explicit Nesting(Parser &p) : parser(p)
        {
            if (++parser.depth_ > 200)
                parser.failExpression();
        }
        ~Nesting() { --parser.depth_; }
        Parser &parser;
    };

    // A chain of binary operators makes a tree as deep as it is long: each operand after the
    // first counts against the same budget until the chain is parsed.
    struct Chain {
        explicit Chain(Parser &p) : parser(p) {}
        void add()
        {
            ++links;
            if (++parser.depth_ > 200)
                parser.failExpression();
        }
        ~Chain() { parser.depth_ -= links; }
        Parser &parser;
        int links = 0;
    };

    ExprPtr orExpr()
    {
        const Nesting nesting(*this);
        Chain chain(*this);
        ExprPtr e = andExpr();
        while (takeWord(u"OR")) {
            chain.add();
            e = make(Expr::Kind::Or, std::move(e), andExpr());
        }
        return e;
    }

    ExprPtr andExpr()
    {
        Chain chain(*this);
        ExprPtr e = notExpr();
        while (takeWord(u"AND")) {
            chain.add();
            e = make(Expr::Kind::And, std::move(e), notExpr());
        }
        return e;
    }

    ExprPtr notExpr()
    {
        const Nesting nesting(*this);
        if (takeWord(u"NOT"))
            return make(Expr::Kind::Not, notExpr());
        return comparison();
    }

    ExprPtr comparison()
    {
        Chain chain(*this);
        ExprPtr e = concat();
        for (;;) {
            chain.add();
            const Token &t = peek();
            if (t.type == TokenType::Symbol &&
                (t.text == u"=" || t.text == u"<>" || t.text == u"<" || t.text == u">" ||
                 t.text == u"<=" || t.text == u">=")) {
                const QString op = take().text;
                e = make(Expr::Kind::Compare, std::move(e), concat());
                e->op = op;
                continue;
            }
            if (t.isWord(u"IS")) {
                take();
                const bool negated = takeWord(u"NOT");
                expectWord(u"NULL", ErrExpression);
                e = make(Expr::Kind::IsNull, std::move(e));
                e->negated = negated;
                continue;
            }
            bool negated = false;
            if (t.isWord(u"NOT") &&
                (peek(1).isWord(u"LIKE") || peek(1).isWord(u"IN") || peek(1).isWord(u"BETWEEN"))) {
                take();
                negated = true;
            }
            if (takeWord(u"LIKE")) {
                e = make(Expr::Kind::Like, std::move(e), concat());
            } else if (takeWord(u"IN")) {
                e = inOperand(std::move(e));
            } else if (takeWord(u"BETWEEN")) {
                e = make(Expr::Kind::Between, std::move(e), concat());
                expectWord(u"AND", ErrExpression);
                e->args.push_back(concat());
            } else {
                return e;
            }
            e->negated = negated;
        }
    }

    ExprPtr inOperand(ExprPtr value)
    {
        expectSymbol(u"(", ErrExpression);
        if (peek().isWord(u"SELECT")) {
            ExprPtr e = make(Expr::Kind::InSelect, std::move(value));
            const qsizetype outer = exprStart_;
            e->subquery = select();
            exprStart_ = outer;
            expectSymbol(u")", ErrExpression);
            return e;
        }
        ExprPtr e = make(Expr::Kind::InList, std::move(value));
        do {
            e->args.push_back(orExpr());
        } while (takeSymbol(u","));
        expectSymbol(u")", ErrExpression);
        return e;
    }

    ExprPtr concat()
    {
        ExprPtr e = additive();
        if (!peek().isSymbol(u"&"))
            return e;
        ExprPtr c = make(Expr::Kind::Concat, std::move(e));
        while (takeSymbol(u"&"))
            c->args.push_back(additive());
        return c;
    }

    ExprPtr additive()
    {
        Chain chain(*this);
        ExprPtr e = multiplicative();
        while (peek().isSymbol(u"+") || peek().isSymbol(u"-")) {
            chain.add();
            const QString op = take().text;
            e = make(Expr::Kind::Arith, std::move(e), multiplicative());
            e->op = op;
        }
        return e;
    }

    ExprPtr multiplicative()
    {
        Chain chain(*this);
        ExprPtr e = unary();
        while (peek().isSymbol(u"*") || peek().isSymbol(u"/")) {
            chain.add();
            const QString op = take().text;
            e = make(Expr::Kind::Arith, std::move(e), unary());
            e->op = op;
        }
        return e;
    }

    ExprPtr unary()
    {
        const Nesting nesting(*this);
        if (takeSymbol(u"+"))
            return unary();
        if (takeSymbol(u"-")) {
            ExprPtr operand = unary();
            if (operand->kind == Expr::Kind::Literal &&
                operand->literal == Expr::LiteralKind::Number) {
                // -5 is one literal, bound as such.
                const runtime::Variant &v = operand->value;
                if (v.type() == runtime::VarType::Long &&
                    v.asLong() != std::numeric_limits<qint32>::min())
                    operand->value = runtime::Variant(qint32(-v.asLong()));
                else if (v.type() == runtime::VarType::Long)
                    operand->value = runtime::Variant(-double(v.asLong()));
                else
                    operand->value = runtime::Variant(-v.asDouble());
                return operand;
            }
            return make(Expr::Kind::Negate, std::move(operand));
        }
        return primary();
    }

    ExprPtr literal(Expr::LiteralKind kind, runtime::Variant value)
    {
        ExprPtr e = make(Expr::Kind::Literal);
        e->literal = kind;
        e->value = std::move(value);
        return e;
    }

    ExprPtr primary()
    {
        const Token &t = peek();
        switch (t.type) {
        case TokenType::String: return literal(Expr::LiteralKind::Text, take().text);
        case TokenType::Number: return number(take().text);
        case TokenType::Date: {
            const std::optional<std::pair<QDate, QTime>> d = parseDateLiteral(t.text);
            if (!d)
                failExpression();
            take();
            ExprPtr e = literal(Expr::LiteralKind::Date, StorageText(d->first, d->second));
            e->languageValue = runtime::Date{Serial(d->first, d->second)};
            return e;
        }
        case TokenType::Symbol:
            if (takeSymbol(u"(")) {
                ExprPtr e = orExpr();
                expectSymbol(u")", ErrExpression);
                return e;
            }
            failExpression();
        case TokenType::Name:
            if (peek(1).isSymbol(u"("))
                return call();
            if (takeWord(u"NULL"))
                return make(Expr::Kind::Null);
            if (peek().isWord(u"TRUE") || peek().isWord(u"FALSE")) {
                const bool b = take().isWord(u"TRUE");
                ExprPtr e = literal(Expr::LiteralKind::Boolean, qint32(b ? -1 : 0));
                e->languageValue = b;
                return e;
            }
            if (isReserved(t))
                failExpression();
            return column();
        case TokenType::BracketName: return column();
        default: failExpression();
        }
    }

    ExprPtr number(const QString &text)
    {
        bool ok = false;
        if (!text.contains(QLatin1Char('.')) &&
            !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            const qint32 l = text.toInt(&ok);
            if (ok)
                return literal(Expr::LiteralKind::Number, l);
        }
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            failExpression();
        return literal(Expr::LiteralKind::Number, d);
    }

    ExprPtr column()
    {
        ExprPtr e = make(Expr::Kind::Column);
        e->name = take().text;
        if (takeSymbol(u".")) {
            const std::optional<QString> name = takeName(true);
            if (!name)
                failExpression();
            e->qualifier = e->name;
            e->name = *name;
        }
        return e;
    }

    ExprPtr call()
    {
        const Token &nameToken = take();
        const FunctionInfo *f = findFunction(nameToken.text);
        if (!f)
            fail(ErrFunction, nameToken.text);
        take(); // (
        ExprPtr e = make(Expr::Kind::Call);
        e->function = f->function;
        e->name = nameToken.text;
        if (f->function == Function::Count && takeSymbol(u"*")) {
            e->star = true;
        } else if (!peek().isSymbol(u")")) {
            do {
                e->args.push_back(orExpr());
            } while (takeSymbol(u","));
        }
        expectSymbol(u")", ErrExpression);
        const int n = int(e->args.size()) + (e->star ? 1 : 0);
        if (n < f->minArgs || n > f->maxArgs)
            failExpression();
        return e;
    }

    const QString &sql_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    qsizetype exprStart_ = 0;
    int depth_ = 0;
};

} // namespace

Statement Parse(const QString &sql)
{
    return Parser(sql).statement();
}

} // namespace dao::sql::detail
