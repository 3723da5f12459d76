#include "platform/dao/sql/jet_functions.h"
#include "platform/dao/sql/jet_sql.h"
#include "platform/runtime/errors.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>

#include <optional>

using dao::sql::StatementKind;
using dao::sql::Translate;
using dao::sql::Translation;
using runtime::Variant;
using runtime::VarType;

namespace
{

// A small company database with the column types the engine declares.
const char *const Schema = R"(
CREATE TABLE Client (Code VARCHAR(10) COLLATE NOCASE, Nom VARCHAR(30) COLLATE NOCASE,
  Compte VARCHAR(12) COLLATE NOCASE, Solde CURRENCY, Creation DATETIME, Actif BOOLEAN);
INSERT INTO Client VALUES ('C1', 'Dupont', '411001', 12.5, '2020-01-15 00:00:00', -1),
  ('c22', 'Lefèvre', '401', 0, '2021-03-02 10:30:00', 0),
  ('XYZ98765', 'L''Hôte', '512', NULL, NULL, -1),
  ('N0', 'Le "Grand"', NULL, NULL, NULL, 0);
CREATE TABLE ElementDef (Code VARCHAR(20) COLLATE NOCASE, Type VARCHAR(1) COLLATE NOCASE,
  Libelle VARCHAR(40) COLLATE NOCASE, Prix DOUBLE);
INSERT INTO ElementDef VALUES ('A1', 'a', 'Vis', 1.5), ('O1', 'O', 'Mur', 100),
  ('O2', 'o', 'Toit', 250.25), ('A2', 'F', NULL, 2);
CREATE TABLE Suivi (Code VARCHAR(10) COLLATE NOCASE);
INSERT INTO Suivi VALUES ('CH1'), ('ch2'), ('CH3'), ('ch4');
CREATE TABLE SuiviConso (CodeSuivi VARCHAR(10) COLLATE NOCASE);
INSERT INTO SuiviConso VALUES ('ch1'), ('CH1'), ('CH2');
CREATE TABLE SuiviMo (CodeSuivi VARCHAR(10) COLLATE NOCASE);
INSERT INTO SuiviMo VALUES ('CH3'), ('Ch3');
CREATE TABLE ElementTxtStdCrit (Code VARCHAR(10) COLLATE NOCASE, Doc6 BOOLEAN, Doc7 BOOLEAN);
INSERT INTO ElementTxtStdCrit VALUES ('T1', -1, 0), ('T2', 0, 0), ('T3', -1, -1), ('T4', NULL, 0);
CREATE TABLE CorresPaye (CodeRub VARCHAR(10) COLLATE NOCASE, CodePaye VARCHAR(10) COLLATE NOCASE);
INSERT INTO CorresPaye VALUES ('R1', 'P1'), ('R2', NULL);
CREATE TABLE DefSteCompta (Rep VARCHAR(80) COLLATE NOCASE, Soc VARCHAR(10) COLLATE NOCASE,
  TypeFicTrans VARCHAR(1) COLLATE NOCASE);
INSERT INTO DefSteCompta VALUES ('C:\Compta', 'S1', 'T'), (NULL, NULL, NULL), ('', '', 'f');
CREATE TABLE ELEMENTMVTSTOCK (CodeElem VARCHAR(20) COLLATE NOCASE, TypeMvt VARCHAR(1) COLLATE NOCASE,
  Date DATETIME, Quantite DOUBLE, Info VARCHAR(50) COLLATE NOCASE);
INSERT INTO ELEMENTMVTSTOCK VALUES ('A1', 'S', '2020-01-15 00:00:00', 2, 'Intervention [12]'),
  ('A1', 'E', '2020-01-16 00:00:00', 5, 'Intervention [12]'),
  ('A2', 's', '2020-01-17 00:00:00', 1, 'intervention [12]'),
  ('A3', 'S', '2020-01-18 00:00:00', 4, 'Intervention [1]');
CREATE TABLE Facture (Numero INTEGER, CodeClient VARCHAR(10) COLLATE NOCASE, Montant CURRENCY);
INSERT INTO Facture VALUES (1, 'c1', 100), (2, 'C22', 50), (3, 'ZZZ', 10);
CREATE TABLE Ligne (Numero INTEGER, CodeElem VARCHAR(20) COLLATE NOCASE);
INSERT INTO Ligne VALUES (1, 'A1'), (1, 'O1'), (2, 'A2');
CREATE TABLE HistoFacture (Numero INTEGER PRIMARY KEY, Client VARCHAR(10) COLLATE NOCASE);
INSERT INTO HistoFacture VALUES (1, 'old');
CREATE TABLE Une (Texte VARCHAR(20) COLLATE NOCASE, Vide VARCHAR(20) COLLATE NOCASE,
  Entier INTEGER, Reel DOUBLE, Jour DATETIME);
INSERT INTO Une VALUES ('Abc Déf', NULL, 7, 2.5, '2020-02-28 00:00:00');
)";

// Tables emptied by the clean-up statements.
const char *const EmptiedTables[] = {"DefSteFinancier", "DefStePaye",   "Sauvegarde",     "DefSte",
                                     "HeureSup",        "RubriquePaye", "OuvrageRecalcul"};

class Database
{
public:
    explicit Database(const QString &file = QStringLiteral(":memory:"))
    {
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db_), SQLITE_OK);
        dao::sql::RegisterJetFunctions(db_);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(const QString &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << message << "\n" << sql.toStdString();
        sqlite3_free(message);
    }

    void fill()
    {
        exec(QString::fromUtf8(Schema));
        for (const char *t : EmptiedTables)
            exec(QStringLiteral("CREATE TABLE %1 (Code VARCHAR(10)); INSERT INTO %1 VALUES ('x');")
                     .arg(QLatin1String(t)));
    }

    // Runs a statement; its rows as "a|b; c|d", Null written Null, or the SQLite error.
    QString rows(const QString &sql, const std::vector<Variant> &params = {})
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_));
        for (size_t i = 0; i < params.size(); ++i) {
            const int n = int(i) + 1;
            const Variant &v = params[i];
            switch (v.type()) {
            case VarType::Null: sqlite3_bind_null(st, n); break;
            case VarType::Long: sqlite3_bind_int64(st, n, v.asLong()); break;
            case VarType::Double: sqlite3_bind_double(st, n, v.asDouble()); break;
            case VarType::String:
                sqlite3_bind_text16(st, n, v.asString().utf16(), int(v.asString().size() * 2),
                                    SQLITE_TRANSIENT);
                break;
            default: ADD_FAILURE() << "parameter " << n << " is not in storage form";
            }
        }
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row << QStringLiteral("Null"); break;
                case SQLITE_INTEGER: row << QString::number(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: row << QString::number(sqlite3_column_double(st, c)); break;
                default:
                    row << QString(static_cast<const QChar *>(sqlite3_column_text16(st, c)),
                                   sqlite3_column_bytes16(st, c) / 2);
                }
            }
            out << row.join(QLatin1Char('|'));
        }
        const QString error =
            rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        if (!error.isEmpty())
            return QStringLiteral("error: ") + error;
        return out.join(QLatin1String("; "));
    }

private:
    sqlite3 *db_ = nullptr;
};

// ---- statements: what they translate to and what they do

struct StatementCase {
    const char *jet;
    StatementKind kind;
    const char *updatable; // nullptr: not updatable
    const char *check;     // SQLite query read afterwards; "" reads the statement's own rows,
                           // "%1" in it stands for the translated statement
    const char *expected;
};

std::ostream &operator<<(std::ostream &os, const StatementCase &c)
{
    return os << c.jet;
}

const StatementCase statementCases[] = {
    // The programs' own statements.
    {"SELECT Code FROM ElementDef WHERE Type = 'O'", StatementKind::Select, "ElementDef", "",
     "O1; O2"},
    {"SELECT Code FROM ElementDef WHERE Type <> 'O'", StatementKind::Select, "ElementDef", "",
     "A1; A2"},
    {"SELECT CodeSuivi FROM SuiviConso GROUP BY CodeSuivi", StatementKind::Select, nullptr,
     "SELECT count(*) FROM (%1)", "2"},
    {"SELECT CodeSuivi FROM SuiviMo GROUP BY CodeSuivi", StatementKind::Select, nullptr,
     "SELECT count(*) FROM (%1)", "1"},
    {"SELECT Suivi.Code FROM Suivi WHERE Suivi.Code NOT IN (SELECT SuiviConso.CodeSuivi FROM "
     "SuiviConso) AND Suivi.Code NOT IN (SELECT SuiviMo.CodeSuivi FROM SuiviMo) GROUP BY "
     "Suivi.Code",
     StatementKind::Select, nullptr, "", "ch4"},
    {"DELETE * FROM DefSteFinancier", StatementKind::Delete, nullptr,
     "SELECT count(*) FROM DefSteFinancier", "0"},
    {"DELETE * FROM DefStePaye", StatementKind::Delete, nullptr, "SELECT count(*) FROM DefStePaye",
     "0"},
    {"DELETE * FROM Sauvegarde", StatementKind::Delete, nullptr, "SELECT count(*) FROM Sauvegarde",
     "0"},
    {"Delete * From DefSte", StatementKind::Delete, nullptr, "SELECT count(*) FROM DefSte", "0"},
    {"Delete * From DefSteCompta", StatementKind::Delete, nullptr,
     "SELECT count(*) FROM DefSteCompta", "0"},
    {"Delete *  From HeureSup", StatementKind::Delete, nullptr, "SELECT count(*) FROM HeureSup",
     "0"},
    {"Delete * From RubriquePaye", StatementKind::Delete, nullptr,
     "SELECT count(*) FROM RubriquePaye", "0"},
    {"Delete * From CorresPaye", StatementKind::Delete, nullptr, "SELECT count(*) FROM CorresPaye",
     "0"},
    {"DELETE * FROM OuvrageRecalcul", StatementKind::Delete, nullptr,
     "SELECT count(*) FROM OuvrageRecalcul", "0"},
    {"UPDATE Correspaye SET Correspaye.CodePaye=''", StatementKind::Update, nullptr,
     "SELECT CodeRub, CodePaye FROM CorresPaye", "R1|; R2|"},
    {"UPDATE ElementTxtStdCrit SET ElementTxtStdCrit.Doc7 = True WHERE ElementTxtStdCrit.Doc6=True",
     StatementKind::Update, nullptr, "SELECT Code, Doc6, Doc7 FROM ElementTxtStdCrit",
     "T1|-1|-1; T2|0|0; T3|-1|-1; T4|Null|0"},
    {"UPDATE ElementTxtStdCrit SET ElementTxtStdCrit.Doc6=False", StatementKind::Update, nullptr,
     "SELECT Code, Doc6 FROM ElementTxtStdCrit", "T1|0; T2|0; T3|0; T4|0"},
    // A Null account is no "NOT LIKE": it stays Null; a long code gives its last six characters.
    {"UPDATE Client SET Client.Compte = '411' & RIGHT('000000000' & Client.Code,6) WHERE "
     "Client.Compte NOT LIKE '411*'",
     StatementKind::Update, nullptr, "SELECT Code, Compte FROM Client",
     "C1|411001; c22|411000c22; XYZ98765|411Z98765; N0|Null"},
    {"SELECT * FROM ELEMENTMVTSTOCK WHERE INFO = 'Intervention [12]' AND TYPEMVT = 'S'",
     StatementKind::Select, "ELEMENTMVTSTOCK", "",
     "A1|S|2020-01-15 00:00:00|2|Intervention [12]; A2|s|2020-01-17 00:00:00|1|intervention [12]"},
    // A field that is Null satisfies none of the tests; 'f' is 'F'.
    {"UPDATE DefSteCompta SET DefSteCompta.Rep = '', DefSteCompta.Soc = '', "
     "DefSteCompta.TypeFicTrans = 'F' WHERE DefSteCompta.Rep <> '' OR DefSteCompta.Soc <> '' OR "
     "DefSteCompta.TypeFicTrans <> 'F'",
     StatementKind::Update, nullptr, "SELECT Rep, Soc, TypeFicTrans FROM DefSteCompta",
     "||F; Null|Null|Null; ||f"},

    // Literals.
    {"SELECT Code FROM Client WHERE Nom = 'L''Hôte'", StatementKind::Select, "Client", "",
     "XYZ98765"},
    {"SELECT Code FROM Client WHERE Nom = \"Le \"\"Grand\"\"\"", StatementKind::Select, "Client",
     "", "N0"},
    {"select code from client where actif = true", StatementKind::Select, "client", "",
     "C1; XYZ98765"},
    {"SELECT Code FROM Client WHERE Actif = False OR Actif IS NULL", StatementKind::Select,
     "Client", "", "c22; N0"},
    {"SELECT Code FROM Client WHERE Creation >= #1/15/2020# AND Creation < #2021-03-02#",
     StatementKind::Select, "Client", "", "C1"},
    {"SELECT Code FROM Client WHERE Creation = #3/2/2021 10:30:00#", StatementKind::Select,
     "Client", "", "c22"},
    {"SELECT Code FROM Client WHERE Creation = #15/1/2020#", StatementKind::Select, "Client", "",
     "C1"},
    {"SELECT CodeElem, TypeMvt FROM ELEMENTMVTSTOCK WHERE [Date] < #1/17/2020# AND Date >= "
     "#1/16/2020#",
     StatementKind::Select, "ELEMENTMVTSTOCK", "", "A1|E"},
    {"SELECT Code FROM [Client] WHERE [Client].[Solde] = 12.5", StatementKind::Select, "Client", "",
     "C1"},
    {"SELECT Code FROM Client WHERE Solde > -1 AND Solde < .5", StatementKind::Select, "Client", "",
     "c22"},

    // Operators.
    {"SELECT Code & '-' & Compte AS X FROM Client", StatementKind::Select, "Client", "",
     "C1-411001; c22-401; XYZ98765-512; N0-"},
    {"SELECT Compte & Solde AS X FROM Client WHERE Code = 'N0'", StatementKind::Select, "Client",
     "", "Null"},
    {"SELECT Code & ':' & Solde AS X FROM Client WHERE Code = 'C1'", StatementKind::Select,
     "Client", "", "C1:12,5"},
    {"SELECT Code FROM Client WHERE Compte LIKE '4*'", StatementKind::Select, "Client", "",
     "C1; c22"},
    {"SELECT Code FROM Client WHERE Nom LIKE '*ÈVRE'", StatementKind::Select, "Client", "", "c22"},
    {"SELECT Code FROM Client WHERE Code NOT LIKE 'c#'", StatementKind::Select, "Client", "",
     "c22; XYZ98765; N0"},
    {"SELECT Code FROM Client WHERE Code IN ('c1', 'N0', 'zz')", StatementKind::Select, "Client",
     "", "C1; N0"},
    {"SELECT Code FROM Suivi WHERE Code NOT IN ('ch1', 'CH2')", StatementKind::Select, "Suivi", "",
     "CH3; ch4"},
    {"SELECT Numero FROM Facture WHERE Montant BETWEEN 10 AND 50 AND NOT Numero = 3",
     StatementKind::Select, "Facture", "", "2"},
    {"SELECT Numero FROM Facture WHERE Numero = 1 OR Numero = 2 AND Montant > 60",
     StatementKind::Select, "Facture", "", "1"},
    {"SELECT Numero * 2 + 1 AS X, Montant / 4 AS Y, Numero / 2 AS Z, -Numero AS W FROM Facture "
     "WHERE Numero = 3",
     StatementKind::Select, "Facture", "", "7|2.5|1.5|-3"},
    {"SELECT Numero, Montant > 20 AS Gros FROM Facture", StatementKind::Select, "Facture", "",
     "1|-1; 2|-1; 3|0"},
    {"SELECT Code FROM Suivi ORDER BY Code DESC", StatementKind::Select, "Suivi", "",
     "ch4; CH3; ch2; CH1"},
    {"SELECT Code FROM Suivi ORDER BY UCase(Code) DESC", StatementKind::Select, "Suivi", "",
     "ch4; CH3; ch2; CH1"},
    {"SELECT Code FROM Suivi WHERE UCase(Code) = 'Ch2'", StatementKind::Select, "Suivi", "", "ch2"},

    // FROM forms, aggregates and what makes a dynaset read-only.
    {"SELECT C.Code FROM Client AS C WHERE C.Actif = True", StatementKind::Select, "Client", "",
     "C1; XYZ98765"},
    {"SELECT F.Numero FROM Facture F WHERE F.Numero > 2", StatementKind::Select, "Facture", "",
     "3"},
    {"SELECT Facture.* FROM Facture WHERE Numero = 1", StatementKind::Select, "Facture", "",
     "1|c1|100"},
    {"SELECT Facture.Numero, Client.Nom FROM Facture INNER JOIN Client ON Facture.CodeClient = "
     "Client.Code ORDER BY Facture.Numero",
     StatementKind::Select, nullptr, "", "1|Dupont; 2|Lefèvre"},
    {"SELECT Facture.Numero, Client.Nom FROM Facture LEFT JOIN Client ON Facture.CodeClient = "
     "Client.Code ORDER BY Facture.Numero",
     StatementKind::Select, nullptr, "", "1|Dupont; 2|Lefèvre; 3|Null"},
    {"SELECT Client.Code, Facture.Numero FROM Facture RIGHT JOIN Client ON Facture.CodeClient = "
     "Client.Code ORDER BY Client.Code",
     StatementKind::Select, nullptr, "", "C1|1; c22|2; N0|Null; XYZ98765|Null"},
    {"SELECT Facture.Numero, Client.Nom, Ligne.CodeElem FROM (Facture INNER JOIN Client ON "
     "Facture.CodeClient = Client.Code) INNER JOIN Ligne ON Ligne.Numero = Facture.Numero ORDER "
     "BY Facture.Numero, Ligne.CodeElem",
     StatementKind::Select, nullptr, "", "1|Dupont|A1; 1|Dupont|O1; 2|Lefèvre|A2"},
    {"SELECT Ligne.CodeElem, Client.Nom FROM Ligne INNER JOIN (Facture INNER JOIN Client ON "
     "Facture.CodeClient = Client.Code) ON Ligne.Numero = Facture.Numero WHERE Ligne.Numero = 2",
     StatementKind::Select, nullptr, "", "A2|Lefèvre"},
    {"SELECT UCase(Type) AS T, Count(*) AS N, Sum(Prix) AS Total, Min(Code) AS Premier, Max(Prix) "
     "FROM ElementDef GROUP BY Type HAVING Count(*) > 1",
     StatementKind::Select, nullptr, "", "O|2|350.25|O1|250.25"},
    {"SELECT Count(*), Count(Libelle) FROM ElementDef", StatementKind::Select, nullptr, "", "4|3"},
    {"SELECT DISTINCT Type FROM ElementDef", StatementKind::Select, nullptr,
     "SELECT count(*) FROM (%1)", "3"},

    // Changes.
    {"INSERT INTO Client (Code, Nom, Actif, Creation) VALUES ('N1', 'Neuf', True, #12/31/2019#)",
     StatementKind::Insert, nullptr,
     "SELECT Code, Nom, Actif, Creation, Compte FROM Client WHERE Code = 'N1'",
     "N1|Neuf|-1|2019-12-31 00:00:00|Null"},
    {"INSERT INTO Facture VALUES (4, 'C1', -2.5)", StatementKind::Insert, nullptr,
     "SELECT * FROM Facture WHERE Numero = 4", "4|C1|-2.5"},
    {"INSERT INTO HistoFacture SELECT CodeClient AS Client, Numero FROM Facture WHERE Numero > 1",
     StatementKind::Insert, nullptr, "SELECT * FROM HistoFacture", "1|old; 2|C22; 3|ZZZ"},
    {"INSERT INTO SuiviMo (CodeSuivi) SELECT Code FROM Suivi WHERE Code LIKE '*4'",
     StatementKind::Insert, nullptr, "SELECT CodeSuivi FROM SuiviMo", "CH3; Ch3; ch4"},
    {"UPDATE Facture SET Montant = Montant + 1, CodeClient = UCase(CodeClient) WHERE Numero IN "
     "(1, 2)",
     StatementKind::Update, nullptr, "SELECT * FROM Facture", "1|C1|101; 2|C22|51; 3|ZZZ|10"},
    {"UPDATE Client SET Creation = Creation + 1 WHERE Code = 'C1'", StatementKind::Update, nullptr,
     "SELECT Creation FROM Client WHERE Code = 'C1'", "2020-01-16 00:00:00"},
    {"DELETE FROM Facture WHERE Montant < 20", StatementKind::Delete, nullptr,
     "SELECT Numero FROM Facture", "1; 2"},
    {"DELETE Facture.* FROM Facture WHERE CodeClient NOT IN (SELECT Code FROM Client);",
     StatementKind::Delete, nullptr, "SELECT Numero FROM Facture", "1; 2"},
};

class Statements : public ::testing::TestWithParam<StatementCase>
{
};

TEST_P(Statements, TranslateAndRunOnSqlite)
{
    const StatementCase &c = GetParam();
    Database db;
    db.fill();
    const Translation t = Translate(QString::fromUtf8(c.jet));
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.updatableTable,
              c.updatable ? std::optional<QString>(QString::fromUtf8(c.updatable)) : std::nullopt);
    const QString check = QString::fromUtf8(c.check);
    QString result;
    if (check.isEmpty()) {
        result = db.rows(t.sql, t.params);
    } else if (check.contains(QLatin1String("%1"))) {
        result = db.rows(check.arg(t.sql), t.params);
    } else {
        const QString run = db.rows(t.sql, t.params);
        EXPECT_FALSE(run.startsWith(QLatin1String("error"))) << run.toStdString();
        result = db.rows(check);
    }
    EXPECT_EQ(result.toStdString(), c.expected) << t.sql.toStdString();

    if (t.updatableTable) {
        // The same rows, each led by its rowid.
        Database again;
        again.fill();
        const QString withRowid = again.rows(t.sqlWithRowid, t.params);
        QStringList rest;
        for (const QString &row : withRowid.split(QLatin1String("; "), Qt::SkipEmptyParts)) {
            bool isNumber = false;
            row.section(QLatin1Char('|'), 0, 0).toLongLong(&isNumber);
            EXPECT_TRUE(isNumber) << row.toStdString();
            rest << row.section(QLatin1Char('|'), 1);
        }
        EXPECT_EQ(rest.join(QLatin1String("; ")).toStdString(), c.expected)
            << t.sqlWithRowid.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(JetSql, Statements, ::testing::ValuesIn(statementCases));

TEST(JetSql, LiteralsAreBoundNeverSpliced)
{
    const Translation t = Translate(QStringLiteral(
        "UPDATE Client SET Nom = 'x''); DROP TABLE Client; --' WHERE Code = \"C1\" AND Solde = 3"));
    EXPECT_FALSE(t.sql.contains(QLatin1String("DROP"))) << t.sql.toStdString();
    ASSERT_EQ(t.params.size(), 3u);
    EXPECT_EQ(t.params[0], Variant(QStringLiteral("x'); DROP TABLE Client; --")));
    EXPECT_EQ(t.params[1], Variant(QStringLiteral("C1")));
    EXPECT_EQ(t.params[2], Variant(qint32(3)));
    EXPECT_EQ(t.targetTable, QStringLiteral("Client"));
    EXPECT_TRUE(t.sql.startsWith(QLatin1String("UPDATE ")));
}

// ---- expressions and the functions behind them, on a one-row table

struct ExpressionCase {
    const char *jet;
    const char *expected;
};

std::ostream &operator<<(std::ostream &os, const ExpressionCase &c)
{
    return os << c.jet;
}

const ExpressionCase expressionCases[] = {
    {"Left(Texte, 3)", "Abc"},
    {"Left(Texte, 99)", "Abc Déf"},
    {"Left(Vide, 2)", "Null"},
    {"Right(Texte, 3)", "Déf"},
    {"Right(Entier, 1)", "7"},
    {"Mid(Texte, 5)", "Déf"},
    {"Mid(Texte, 2, 2)", "bc"},
    {"Mid(Texte, 20, 2)", ""},
    {"Mid$(Texte, 1, 0)", ""},
    {"Len(Texte)", "7"},
    {"Len(Vide)", "Null"},
    {"Len(Reel)", "3"}, // "2,5"
    {"'[' & Trim('  a b  ') & ']' & LTrim('  c ') & ']' & RTrim(' d  ') & ']'", "[a b]c ] d]"},
    {"UCase(Texte)", "ABC DÉF"},
    {"LCase('ÉCOLE Ça')", "école ça"},
    {"UCase(Vide)", "Null"},
    {"IIf(Entier > 5, 'grand', 'petit')", "grand"},
    {"IIf(Vide = 'x', 'oui', 'non')", "non"},
    {"Nz(Vide, 'rien')", "rien"},
    {"Nz(Vide)", ""},
    {"Nz(Entier, 0)", "7"},
    {"Vide & Vide", "Null"},
    {"Vide & 1", "1"},
    {"'a' & True & False", "aVraiFaux"},
    {"'le ' & #2/1/2020#", "le 01/02/2020"},
    {"Entier & Reel", "72,5"},
    {"Entier + Reel", "9.5"},
    {"'ab' + 'cd'", "abcd"},
    {"'12' + 1", "13"},
    {"Vide + 1", "Null"},
    {"Jour + 1", "2020-02-29 00:00:00"},
    {"Jour - 59", "2019-12-31 00:00:00"},
    {"Jour - #2/1/2020#", "27"},
    {"Entier - 10", "-3"},
    {"2147483647 + 1", "2147483648"},
    {"Entier / 2", "3.5"},
    {"Len(Date()) = 19 AND Right(Date(), 8) = '00:00:00' AND Len(Now()) = 19", "-1"},
    {"Format(Reel, '0.00')", "2,50"},
    {"Format(Jour, 'dd/mm/yyyy')", "28/02/2020"},
    {"Texte LIKE 'abc*'", "-1"},
    {"Texte LIKE 'a?c d?f'", "-1"},
    {"Texte LIKE 'ABC DÉF'", "-1"},
    {"Texte LIKE 'Abc'", "0"},
    {"Texte LIKE '[a-c]bc*'", "-1"},
    {"Texte LIKE '[!a]*'", "0"},
    {"Texte LIKE '*[ÉE]f'", "-1"},
    {"Entier LIKE '#'", "-1"},
    {"'a*b' LIKE 'a[*]b'", "-1"},
    {"'a-b' LIKE 'a[-]b'", "-1"},
    {"'axb' LIKE 'a[*]b'", "0"},
    {"Vide LIKE '*'", "Null"},
    {"Vide NOT LIKE 'x*'", "Null"},
    {"'x' LIKE Vide", "Null"},
    {"Vide IS NULL AND Texte IS NOT NULL", "-1"},
    {"Entier BETWEEN 1 AND 7", "-1"},
    {"Entier NOT BETWEEN 1 AND 7", "0"},
    {"'abc' = 'ABC'", "-1"},
    {"Vide = Null", "Null"},
    {"NOT (Entier = 7)", "0"},
    {"(1 = 1) + 0", "-1"},
};

class Expressions : public ::testing::TestWithParam<ExpressionCase>
{
};

TEST_P(Expressions, EvaluateAsJetDoes)
{
    const ExpressionCase &c = GetParam();
    Database db;
    db.fill();
    const Translation t =
        Translate(QStringLiteral("SELECT %1 AS X FROM Une").arg(QString::fromUtf8(c.jet)));
    EXPECT_EQ(db.rows(t.sql, t.params).toStdString(), c.expected) << t.sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(JetSql, Expressions, ::testing::ValuesIn(expressionCases));

// The language's faults inside a function fail the statement with their number.
TEST(JetFunctions, LanguageFaultsFailTheStatement)
{
    const struct {
        const char *jet;
        const char *error;
    } cases[] = {
        {"Left(Texte, -1)", "5: "},    {"Mid(Texte, 0)", "5: "}, {"Left(Texte, Vide)", "94: "},
        {"Texte LIKE '[abc'", "93: "}, {"Texte + 1", "13: "},
    };
    Database db;
    db.fill();
    for (const auto &c : cases) {
        const Translation t =
            Translate(QStringLiteral("SELECT %1 FROM Une").arg(QString::fromUtf8(c.jet)));
        const QString result = db.rows(t.sql, t.params);
        EXPECT_TRUE(result.startsWith(QLatin1String("error: ") + QLatin1String(c.error)))
            << c.jet << " gave " << result.toStdString();
    }
}

// ---- statements refused, with Jet's numbers

struct RefusedCase {
    const char *jet;
    int number;
};

std::ostream &operator<<(std::ostream &os, const RefusedCase &c)
{
    return os << c.jet;
}

const RefusedCase refusedCases[] = {
    {"", 3129},
    {"DROP TABLE Client", 3129},
    {"CREATE TABLE X (A TEXT)", 3129},
    {"SELECT * FROM Client; DELETE * FROM Client", 3142},
    {"SELECT * FROM Client;;", 3142},
    {"DELETE * FROM Client WHERE Code = 'x')", 3142},
    {"SELECT * FROM Client ORDER BY Code DESC Nom", 3142},
    {"SELECT * FROM Client UNION SELECT * FROM Facture", 3142},
    {"SELECT * FROM Client WHERE Nom = 'abc", 3075},
    {"SELECT * FROM Client WHERE Nom = \"abc", 3075},
    {"SELECT * FROM Client WHERE [Nom = 'abc'", 3075},
    {"SELECT * FROM Client WHERE Creation = #1/2/2020", 3075},
    {"SELECT * FROM Client WHERE Creation = #13/13/2020#", 3075},
    {"SELECT * FROM Client WHERE Code = 'x' Nom", 3075},
    {"SELECT Code Nom FROM Client", 3075},
    {"SELECT * FROM Client WHERE Solde MOD 2 = 0", 3075},
    {"SELECT * FROM Client WHERE Solde \\ 2 = 0", 3075},
    {"SELECT * FROM Client WHERE Code =", 3075},
    {"SELECT * FROM Client WHERE (Code = 'x'", 3075},
    {"SELECT Left(Code) FROM Client", 3075},
    {"SELECT Mid(Code, 1, 2, 3) FROM Client", 3075},
    {"SELECT * FROM Client WHERE Code IN ()", 3075},
    {"SELECT Foo(Code) FROM Client", 3085},
    {"SELECT * FROM Client WHERE DLookup('x', 'y') = 1", 3085},
    {"SELECT Len$(Code) FROM Client", 3085},
    {"SELECT * FROM", 3131},
    {"SELECT * FROM Client, Facture", 3131},
    {"SELECT * FROM Client INNER JOIN Facture", 3131},
    {"SELECT * FROM Client FULL JOIN Facture ON Client.Code = Facture.CodeClient", 3131},
    {"SELECT * FROM Client CROSS JOIN Facture", 3131},
    {"SELECT * FROM (SELECT * FROM Client)", 3131},
    {"SELECT * FROM Client IN 'C:\\autre.mdb'", 3131},
    {"SELECT * FROM Client WHERE Code IN (SELECT Code FROM Client IN 'x.mdb')", 3131},
    {"DELETE Client WHERE Code = 'x'", 3131},
    {"DELETE * Client", 3131},
    {"DELETE Facture.* FROM Client", 3131},
    {"SELECT * Client", 3141},
    {"SELECT TOP 5 * FROM Client", 3141},
    {"SELECT * FROM Client ORDER Code", 3141},
    {"UPDATE Client Compte = '1'", 3144},
    {"UPDATE Client SET Facture.Montant = 1", 3144},
    {"UPDATE Client SET Compte", 3144},
    {"UPDATE Client INNER JOIN Facture ON Client.Code = Facture.CodeClient SET Nom = 'x'", 3144},
    {"INSERT Client VALUES ('x')", 3134},
    {"INSERT INTO Client ('x')", 3134},
    {"INSERT INTO Client (Code, Nom) VALUES ('x')", 3134},
    {"INSERT INTO Client SELECT Code & 'x' FROM Client", 3134},
    {"INSERT INTO Client SELECT Code & 'x' FROM Client IN 'C:\\a.mdb'", 3134},
    {"INSERT INTO Client SELECT * FROM Client IN 'C:\\a.mdb' WHERE Code IN (SELECT Code FROM "
     "Facture)",
     3134},
    {"INSERT INTO Client SELECT * FROM Client IN 'C:\\a.mdb' WHERE Facture.Code = 'x'", 3134},
    {"INSERT INTO Client SELECT * FROM Client IN 'C:\\a.mdb' ORDER BY Code", 3134},
};

class Refused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(Refused, RaiseJetsError)
{
    const RefusedCase &c = GetParam();
    try {
        const Translation t = Translate(QString::fromUtf8(c.jet));
        ADD_FAILURE() << "translated to " << t.sql.toStdString();
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), c.number) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(JetSql, Refused, ::testing::ValuesIn(refusedCases));

TEST(JetSql, DeepNestingAndLongChainsAreRefusedNotOverflowed)
{
    const auto chain = [](const char *op) {
        QStringList terms;
        for (int i = 0; i < 20000; ++i)
            terms << QStringLiteral("Code = 'x'");
        return QStringLiteral("SELECT * FROM Client WHERE ") + terms.join(QLatin1String(op));
    };
    QStringList sums;
    for (int i = 0; i < 20000; ++i)
        sums << QStringLiteral("1");
    const QStringList statements = {
        QStringLiteral("SELECT * FROM Client WHERE ") + QString(5000, u'(') + QStringLiteral("1") +
            QString(5000, u')'),
        chain(" OR "),
        chain(" AND "),
        QStringLiteral("SELECT ") + sums.join(QLatin1Char('+')) + QStringLiteral(" FROM Client"),
        QStringLiteral("UPDATE Client SET Code = ") + sums.join(QLatin1Char('*')),
    };
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.left(60).toStdString());
        try {
            Translate(sql);
            ADD_FAILURE() << "translated";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), 3075);
        }
    }
    // A chain of ordinary length still translates.
    QStringList some;
    for (int i = 0; i < 50; ++i)
        some << QStringLiteral("Code = 'x'");
    EXPECT_NO_THROW(Translate(QStringLiteral("SELECT * FROM Client WHERE ") +
                              some.join(QStringLiteral(" OR "))));
}

// ---- the append from another database file

TEST(JetSqlExternal, WholeTableFromAPathWithAnApostropheAndBlanks)
{
    const Translation t = Translate(QStringLiteral(
        "INSERT INTO ElementTxtStdLig SELECT ElementTxtStdLig.* FROM ElementTxtStdLig IN "
        "'C:\\Mes Dossiers\\L''Atelier\\Tecmo.mdb'"));
    EXPECT_EQ(t.kind, StatementKind::Insert);
    EXPECT_EQ(t.targetTable, QStringLiteral("ElementTxtStdLig"));
    EXPECT_TRUE(t.sql.isEmpty());
    ASSERT_TRUE(t.external);
    EXPECT_EQ(t.external->path, QStringLiteral("C:\\Mes Dossiers\\L'Atelier\\Tecmo.mdb"));
    EXPECT_EQ(t.external->sourceTable, QStringLiteral("ElementTxtStdLig"));
    EXPECT_FALSE(t.external->targetColumns);
    EXPECT_TRUE(t.external->allColumns);
    EXPECT_TRUE(t.external->selectColumns.isEmpty());
    EXPECT_TRUE(t.external->where.isEmpty());
    EXPECT_TRUE(t.external->whereParams.empty());
}

TEST(JetSqlExternal, ChosenColumns)
{
    const Translation t = Translate(QStringLiteral(
        "INSERT INTO Cible (A, B) SELECT Source.X, Y FROM Source IN \"/srv/a b/c.mdb\";"));
    ASSERT_TRUE(t.external);
    EXPECT_EQ(t.external->path, QStringLiteral("/srv/a b/c.mdb"));
    EXPECT_EQ(t.external->sourceTable, QStringLiteral("Source"));
    EXPECT_EQ(t.external->targetColumns, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(t.external->allColumns);
    EXPECT_EQ(t.external->selectColumns, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
}

// The condition reads the attached table; run as the engine would run it.
TEST(JetSqlExternal, ConditionOnTheAttachedTable)
{
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.file(QStringLiteral("L'Atelier du bois.mdb"));
    {
        Database source(path);
        source.exec(QStringLiteral(
            "CREATE TABLE DevisLig (Code VARCHAR(10) COLLATE NOCASE, NumLig INTEGER);"
            "INSERT INTO DevisLig VALUES ('D''01', 1), ('d''01', 2), ('D02', 1);"));
    }
    QString jetPath = path;
    jetPath.replace(QLatin1Char('\''), QLatin1String("''"));
    const Translation t = Translate(
        QStringLiteral("INSERT INTO DevisLig SELECT * FROM DevisLig IN '%1' WHERE DevisLig.Code = "
                       "'D''01'")
            .arg(jetPath),
        QStringLiteral("src"));
    ASSERT_TRUE(t.external);
    EXPECT_EQ(t.external->path, path);
    EXPECT_TRUE(t.external->allColumns);
    EXPECT_EQ(t.external->where, QStringLiteral("(\"src\".\"DevisLig\".\"Code\" = ?1)"));
    ASSERT_EQ(t.external->whereParams.size(), 1u);
    EXPECT_EQ(t.external->whereParams[0], Variant(QStringLiteral("D'01")));

    Database db;
    db.exec(
        QStringLiteral("CREATE TABLE DevisLig (Code VARCHAR(10) COLLATE NOCASE, NumLig INTEGER);"));
    std::vector<Variant> attach{Variant(t.external->path)};
    EXPECT_EQ(db.rows(QStringLiteral("ATTACH ?1 AS src"), attach), QString());
    EXPECT_EQ(
        db.rows(QStringLiteral("INSERT INTO main.DevisLig SELECT * FROM src.DevisLig WHERE ") +
                    t.external->where,
                t.external->whereParams),
        QString());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM main.DevisLig")).toStdString(),
              "D'01|1; d'01|2");
}

} // namespace
