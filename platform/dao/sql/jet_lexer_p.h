#pragma once

// Tokens of Jet's SQL dialect.

#include <QString>

#include <vector>

namespace dao::sql::detail
{

enum class TokenType {
    End,
    Name,        // bare name or keyword, as written
    BracketName, // [name], text without the brackets
    String,      // 'text' or "text", text with doubled quotes undone
    Number,      // digits with an optional "." part and exponent, as written
    Date,        // #...#, text between the signs
    Symbol,      // = <> < > <= >= & + - * / ( ) , . ;
    Bad,         // unbalanced quote, bracket or date sign, or a character outside the dialect
};

struct Token {
    TokenType type = TokenType::End;
    QString text;
    qsizetype begin = 0; // offsets in the statement, for error messages
    qsizetype end = 0;

    bool isSymbol(QStringView s) const { return type == TokenType::Symbol && text == s; }
    /// A bare name equal to `word` without regard to case.
    bool isWord(QStringView word) const
    {
        return type == TokenType::Name && text.compare(word, Qt::CaseInsensitive) == 0;
    }
};

/// Splits a statement into tokens, ending with one End token. A fault becomes a Bad token at
/// its place, so that the parser reports it where a reader would find it.
std::vector<Token> Tokenize(const QString &sql);

} // namespace dao::sql::detail
