#include "platform/dao/sql/jet_lexer_p.h"

namespace dao::sql::detail
{

namespace
{

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

class Lexer
{
public:
    explicit Lexer(const QString &sql) : s_(sql) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        for (;;) {
            while (i_ < s_.size() && s_[i_].isSpace())
                ++i_;
            if (i_ >= s_.size()) {
                out.push_back(Token{TokenType::End, QString(), i_, i_});
                return out;
            }
            Token t = next(out.empty() ? nullptr : &out.back());
            const bool bad = t.type == TokenType::Bad;
            out.push_back(std::move(t));
            if (bad) {
                out.push_back(Token{TokenType::End, QString(), s_.size(), s_.size()});
                return out;
            }
        }
    }

private:
    Token make(TokenType type, QString text, qsizetype begin)
    {
        return Token{type, std::move(text), begin, i_};
    }

    Token next(const Token *previous)
    {
        const qsizetype begin = i_;
        const QChar c = s_[i_];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return quoted(c);
        if (c == QLatin1Char('[')) {
            const qsizetype close = s_.indexOf(QLatin1Char(']'), i_ + 1);
            if (close < 0 || close == i_ + 1) {
                i_ = s_.size();
                return make(TokenType::Bad, QString(), begin);
            }
            i_ = close + 1;
            return make(TokenType::BracketName, s_.mid(begin + 1, close - begin - 1), begin);
        }
        if (c == QLatin1Char('#')) {
            const qsizetype close = s_.indexOf(QLatin1Char('#'), i_ + 1);
            if (close < 0) {
                i_ = s_.size();
                return make(TokenType::Bad, QString(), begin);
            }
            i_ = close + 1;
            return make(TokenType::Date, s_.mid(begin + 1, close - begin - 1).trimmed(), begin);
        }
        if (isNameStart(c)) {
            while (i_ < s_.size() && isNamePart(s_[i_]))
                ++i_;
            if (i_ < s_.size() && s_[i_] == QLatin1Char('$')) // Left$, Mid$...
                ++i_;
            return make(TokenType::Name, s_.mid(begin, i_ - begin), begin);
        }
        // ".5" is a number, "T.Code" a qualified name.
        const bool afterOperand =
            previous && (previous->type == TokenType::Name ||
                         previous->type == TokenType::BracketName || previous->isSymbol(u")"));
        if (isDigit(c) ||
            (c == QLatin1Char('.') && !afterOperand && i_ + 1 < s_.size() && isDigit(s_[i_ + 1])))
            return number();
        static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("<="),
                                          QStringLiteral(">=")};
        for (const QString &op : twoChar) {
            if (QStringView(s_).mid(i_).startsWith(op)) {
                i_ += 2;
                return make(TokenType::Symbol, op, begin);
            }
        }
        if (QStringLiteral("=<>&+-*/(),.;").contains(c)) {
            ++i_;
            return make(TokenType::Symbol, QString(c), begin);
        }
        ++i_;
        return make(TokenType::Bad, QString(c), begin);
    }

    // A quote inside the text is written twice.
    Token quoted(QChar quote)
    {
        const qsizetype begin = i_++;
        QString text;
        while (i_ < s_.size()) {
            if (s_[i_] == quote) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
                    text += quote;
                    i_ += 2;
                    continue;
                }
                ++i_;
                return make(TokenType::String, text, begin);
            }
            text += s_[i_++];
        }
        return make(TokenType::Bad, QString(), begin);
    }

    Token number()
    {
        const qsizetype begin = i_;
        while (i_ < s_.size() && isDigit(s_[i_]))
            ++i_;
        if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
            ++i_;
            while (i_ < s_.size() && isDigit(s_[i_]))
                ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
            qsizetype j = i_ + 1;
            if (j < s_.size() && (s_[j] == QLatin1Char('+') || s_[j] == QLatin1Char('-')))
                ++j;
            if (j < s_.size() && isDigit(s_[j])) {
                i_ = j;
                while (i_ < s_.size() && isDigit(s_[i_]))
                    ++i_;
            }
        }
        // "12abc" is no number followed by a name: Jet reads it as one faulty word.
        if (i_ < s_.size() && isNameStart(s_[i_])) {
            while (i_ < s_.size() && isNamePart(s_[i_]))
                ++i_;
            return make(TokenType::Bad, s_.mid(begin, i_ - begin), begin);
        }
        return make(TokenType::Number, s_.mid(begin, i_ - begin), begin);
    }

    const QString &s_;
    qsizetype i_ = 0;
};

} // namespace

std::vector<Token> Tokenize(const QString &sql)
{
    return Lexer(sql).run();
}

} // namespace dao::sql::detail
