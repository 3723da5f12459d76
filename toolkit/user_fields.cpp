#include "toolkit/user_fields.h"

#include "platform/runtime/errors.h"

namespace toolkit
{

namespace
{

constexpr qint16 MaxChampsSupplementaires = 10;

bool estSupplementaire(dao::Field &field)
{
    dao::PropertiesCollection &properties = field.Properties();
    // The engine matches property names without regard to case; the mark is exactly this name.
    for (int i = properties.Count() - 1; i >= 0; --i)
        if (properties[i].Name() == QLatin1String("Supplement"))
            return true;
    return false;
}

void transfereChamp(dao::Field &source, dao::Database &DbDst, const QString &NomTable)
{
    const int type = source.Type();
    dao::TableDef &table = DbDst.TableDefs()(NomTable);
    auto field = table.CreateField();
    field->SetName(source.Name());
    field->SetType(type);
    field->SetSize(source.Size());
    if (type != dao::dbDate && type != dao::dbDouble)
        field->SetAllowZeroLength(source.AllowZeroLength());
    field->SetDefaultValue(source.DefaultValue());
    field->SetRequired(source.Required());

    const QString name = field->Name();
    const QString upper = name.toUpper();
    dao::FieldsCollection &fields = table.Fields();
    for (int i = 0; i < fields.Count(); ++i)
        if (fields[i].Name().toUpper() == upper)
            return;

    dao::PropertiesCollection &props = source.Properties();
    const runtime::Variant nomClair = props(QStringLiteral("NomClair")).Value();
    const runtime::Variant orvFormat = props(QStringLiteral("ORVFormat")).Value();
    const runtime::Variant formatSaisie = props(QStringLiteral("FormatSaisie")).Value();

    fields.Append(std::move(field));
    dao::Field &added = fields(name);
    dao::PropertiesCollection &addedProps = added.Properties();
    addedProps.Append(added.CreateProperty(QStringLiteral("NomClair"), dao::dbText, nomClair));
    addedProps.Append(added.CreateProperty(QStringLiteral("ORVFormat"), dao::dbText, orvFormat));
    addedProps.Append(added.CreateProperty(QStringLiteral("Supplement"), dao::dbBoolean, true));
    addedProps.Append(
        added.CreateProperty(QStringLiteral("FormatSaisie"), dao::dbText, formatSaisie));
    fields.Refresh();
}

} // namespace

qint16 CopieChampsSupplementaires(dao::Recordset &RsSrc, dao::Database &DbDst,
                                  const QString &NomTable, qint16 NbDepart)
{
    qint16 count = NbDepart;
    dao::FieldsCollection &fields = RsSrc.Fields();
    const int n = fields.Count();
    for (int i = 0; i < n; ++i) {
        if (count == MaxChampsSupplementaires)
            break;
        dao::Field &field = fields[i];
        if (!estSupplementaire(field))
            continue;
        // Counted first: a field the destination already has counts too.
        ++count;
        transfereChamp(field, DbDst, NomTable);
    }
    return count;
}

} // namespace toolkit
