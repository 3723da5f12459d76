#include "toolkit/missing_tables.h"

#include "platform/runtime/errors.h"

#include <optional>
#include <span>

namespace toolkit
{

namespace
{

using dao::dbBoolean;
using dao::dbDate;
using dao::dbDouble;
using dao::dbInteger;
using dao::dbLong;
using dao::dbMemo;
using dao::dbText;

enum class Defaut {
    Aucun,     ///< not set: the engine's default applies
    TexteVide, ///< the expression "" that the engine evaluates to an empty text
    F,         ///< the letter F, unquoted
    Zero,      ///< the number 0
};

struct ChampDef {
    const char *name;
    int type;
    qint32 size = 0; ///< Text fields only
    Defaut defaut = Defaut::Aucun;
    std::optional<bool> required = std::nullopt;
    bool allowZeroLength = false; ///< set only when true
    qint32 attributes = 0;
};

struct IndexDef {
    const char *name;
    const char *fields; ///< names joined by ";", every key ascending
    bool primary = false;
    bool unique = false;
};

constexpr bool Oui = true;
constexpr bool Non = false;

const ChampDef ChampsBqRemise[] = {
    {"Code", dbText, 5, Defaut::TexteVide, Oui, true},
    {"Nom", dbText, 30, Defaut::TexteVide, Oui, true},
    {"Type", dbText, 1, Defaut::TexteVide, Oui, true},
    {"Compte", dbText, 9, Defaut::TexteVide, Oui, true},
    {"Domiciliation", dbText, 30, Defaut::TexteVide, Oui, true},
    {"CodeBanque", dbText, 5, Defaut::TexteVide, Oui, true},
    {"CodeGuichet", dbText, 5, Defaut::TexteVide, Oui, true},
    {"CompteBancaire", dbText, 11, Defaut::TexteVide, Oui, true},
    {"CleRIB", dbText, 2, Defaut::TexteVide, Oui, true},
    {"NumEmetteur", dbText, 6, Defaut::TexteVide, Oui, true},
    {"Solde", dbDouble, 0, Defaut::Zero, Oui},
    {"Info", dbMemo, 0, Defaut::TexteVide, Oui, true},
    {"TransCompta", dbBoolean, 0, Defaut::Zero, Oui},
};

const IndexDef IndexBqRemise[] = {
    {"Code", "Code", true, true},
    {"Type", "Type"},
};

const ChampDef ChampsLien[] = {
    {"TypeTiers", dbText, 1, Defaut::Aucun, Oui, true},
    {"Piece", dbText, 8, Defaut::Aucun, Oui, true},
    {"TypePiece", dbText, 1, Defaut::F, Non, true},
    {"NumeroEcheance", dbInteger, 0, Defaut::Zero, Oui},
    {"NumeroReglement", dbLong, 0, Defaut::Zero, Oui},
    {"Montant", dbDouble, 0, Defaut::Zero, Oui},
    {"CalculEuro", dbBoolean, 0, Defaut::Zero, Oui},
};

// No primary key: any number of identical links is allowed.
const IndexDef IndexLien[] = {
    {"EcheanceReglement", "TypeTiers;Piece;NumeroEcheance;NumeroReglement"},
    {"ReglementEcheance", "NumeroReglement;TypeTiers;Piece;NumeroEcheance"},
};

// The bank fields are named otherwise than in BqRemise (Guichet, CompteBanque, CleRib): the
// destination editions read them under these names.
const ChampDef ChampsReglement[] = {
    {"Numero", dbLong, 0, Defaut::Aucun, std::nullopt, false, dao::dbAutoIncrField},
    {"Journal", dbText, 5, Defaut::Aucun, Oui, true},
    {"TypeRgl", dbText, 1, Defaut::Aucun, Oui, true},
    {"TypeTiers", dbText, 1, Defaut::Aucun, Oui, true},
    {"Code", dbText, 8, Defaut::Aucun, Oui, true},
    {"Piece", dbText, 8, Defaut::Aucun, Oui, true},
    {"TypePiece", dbText, 1, Defaut::F, Non, true},
    {"DateR", dbDate, 0, Defaut::Aucun, Oui},
    {"DateE", dbDate, 0, Defaut::Aucun, Oui},
    {"Montant", dbDouble, 0, Defaut::Zero, Oui},
    {"CalculEuro", dbBoolean, 0, Defaut::Zero, Oui},
    {"MontantPointe", dbDouble, 0, Defaut::Zero, Oui},
    {"Remise", dbDouble, 0, Defaut::Zero, Oui},
    {"HSPlace", dbText, 1, Defaut::Aucun, Oui, true},
    {"ModeR", dbText, 1, Defaut::Aucun, Oui, true},
    {"Domiciliation", dbText, 30, Defaut::Aucun, Oui, true},
    {"Libelle", dbText, 50, Defaut::Aucun, Oui, true},
    {"Reference", dbText, 10, Defaut::Aucun, Oui, true},
    {"Acompte", dbBoolean, 0, Defaut::Zero, Oui},
    {"Transfert", dbBoolean, 0, Defaut::Zero, Oui},
    {"Impaye", dbBoolean, 0, Defaut::Zero, Oui},
    {"TypeEcart", dbText, 1, Defaut::Aucun, Oui, true},
    {"Lien", dbBoolean, 0, Defaut::Zero, Oui},
    {"Acp", dbText, 1, Defaut::Aucun, Oui, true},
    {"Rembourse", dbBoolean, 0, Defaut::Zero, Oui},
    {"CodeBanque", dbText, 5, Defaut::Aucun, Oui, true},
    {"Guichet", dbText, 5, Defaut::Aucun, Oui, true},
    {"CompteBanque", dbText, 11, Defaut::Aucun, Oui, true},
    {"CleRib", dbText, 2, Defaut::Aucun, Oui, true},
};

const IndexDef IndexReglement[] = {
    {"Reglement", "Numero", true, true},
    {"Remise", "Remise"},
    {"RglTiers", "TypeTiers;Code;Piece;DateR"},
    {"TJoDateEPiece", "TypeTiers;Journal;DateE;Piece"},
    {"CptPiece", "Piece;TypePiece"},
};

QString name(const char *text)
{
    return QString::fromLatin1(text);
}

std::unique_ptr<dao::Field> createField(dao::TableDef &table, const ChampDef &def)
{
    auto field = table.CreateField();
    field->SetName(name(def.name));
    field->SetType(def.type);
    if (def.type == dbText)
        field->SetSize(def.size);
    else if (def.attributes != 0)
        field->SetAttributes(def.attributes);
    switch (def.defaut) {
    case Defaut::Aucun: break;
    case Defaut::TexteVide: field->SetDefaultValue(QStringLiteral("\"\"")); break;
    case Defaut::F: field->SetDefaultValue(QStringLiteral("F")); break;
    case Defaut::Zero: field->SetDefaultValue(qint16(0)); break;
    }
    if (def.required)
        field->SetRequired(*def.required);
    if (def.allowZeroLength)
        field->SetAllowZeroLength(true);
    return field;
}

void creeTable(dao::Database &db, const char *tableName, std::span<const ChampDef> champs,
               std::span<const IndexDef> index)
{
    dao::Workspace &ws = dao::DBEngine().Workspaces(0);
    bool inTransaction = false;
    try {
        auto table = db.CreateTableDef();
        table->SetName(name(tableName));

        std::vector<std::unique_ptr<dao::Field>> fields;
        for (const ChampDef &def : champs)
            fields.push_back(createField(*table, def));
        for (auto &field : fields)
            table->Fields().Append(std::move(field));

        for (const IndexDef &def : index) {
            auto idx = table->CreateIndex();
            idx->SetName(name(def.name));
            idx->SetFields(name(def.fields));
            idx->SetUnique(def.unique);
            idx->SetPrimary(def.primary);
            table->Indexes().Append(std::move(idx));
        }

        // Nothing is written before this point; from here on a failure rolls everything back.
        ws.BeginTrans();
        inTransaction = true;
        db.TableDefs().Append(std::move(table));
        db.TableDefs().Refresh();

        const QString blank = QStringLiteral(" ");
        dao::TableDef &stored = db.TableDefs()(name(tableName));
        stored.Properties().Append(
            stored.CreateProperty(QStringLiteral("NomClair"), dbText, blank));
        const int count = stored.Fields().Count();
        for (int i = 0; i < count; ++i) {
            dao::Field &field = stored.Fields()[i];
            dao::PropertiesCollection &properties = field.Properties();
            properties.Append(field.CreateProperty(QStringLiteral("NomClair"), dbText, blank));
            properties.Append(field.CreateProperty(QStringLiteral("ORVFormat"), dbText, blank));
            properties.Append(
                field.CreateProperty(QStringLiteral("Priorite"), dbInteger, qint16(7), true));
        }
        ws.CommitTrans();
        inTransaction = false;
    } catch (const runtime::Error &) {
        if (inTransaction) {
            try {
                ws.Rollback();
            } catch (const runtime::Error &) {
                // Nothing more can be undone; the error stays silent as every other here.
            }
        }
        runtime::Err().Clear();
    }
}

} // namespace

void CreeTableBqRemise(dao::Database &db)
{
    creeTable(db, "BqRemise", ChampsBqRemise, IndexBqRemise);
}

void CreeTableLien(dao::Database &db)
{
    creeTable(db, "Lien", ChampsLien, IndexLien);
}

void CreeTableReglement(dao::Database &db)
{
    creeTable(db, "Reglement", ChampsReglement, IndexReglement);
}

} // namespace toolkit
