#include "toolkit/record_copy.h"

#include "framework/services.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

namespace toolkit
{

namespace
{

constexpr int DuplicateKey = 3022;

} // namespace

bool CopieChamp(dao::Recordset &RsSrc, const QString &NomChamp, dao::Recordset &RsDst,
                const std::optional<QString> &NomDest)
{
    const QString dest = NomDest.value_or(NomChamp);
    try {
        const runtime::Variant value = RsSrc.Fields(NomChamp).Value();
        dao::Field &field = RsDst.Fields(dest);
        const int type = field.Type();

        if (value.isNull() && field.Required()) {
            QString text = field.DefaultValue();
            if (type == dao::dbText || type == dao::dbMemo) {
                // The default is kept quoted: "" or "ABC"; anything shorter has no value to give.
                if (text.size() < 2)
                    runtime::Raise(runtime::err::InvalidProcedureCall);
                text = text.mid(1, text.size() - 2);
            }
            field.SetValue(text);
            return true;
        }

        if (type == dao::dbText && !value.isNull())
            field.SetValue(runtime::LeftChars(runtime::CStr(value), field.Size()));
        else
            field.SetValue(value);
        return true;
    } catch (const runtime::Error &) {
        runtime::Err().Clear();
        return false;
    }
}

bool CopieEnreg(dao::Recordset &RsSrc, dao::Recordset &RsDst)
{
    try {
        dao::FieldsCollection &fields = RsSrc.Fields();
        const int count = fields.Count();
        for (int i = 0; i < count; ++i)
            CopieChamp(RsSrc, fields[i].Name(), RsDst);
        return true;
    } catch (const runtime::Error &e) {
        if (e.number() == DuplicateKey)
            return false;
        runtime::Err().Set(e);
        framework::AfficheErreur(QStringLiteral("Copie Enreg (") + RsSrc.Name() +
                                 QStringLiteral(" -> ") + RsDst.Name() + QLatin1Char(')'));
        return false;
    }
}

} // namespace toolkit
