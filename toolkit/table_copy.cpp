#include "toolkit/table_copy.h"

#include "framework/dao_routines.h"
#include "platform/runtime/errors.h"
#include "toolkit/record_copy.h"

namespace toolkit
{

namespace
{

constexpr int DuplicateKey = 3022;

/// The copy itself, once both tables are open; errors go to CopieTable.
bool copyRecords(dao::Recordset &src, dao::Recordset &dst, qint16 NumEtape,
                 framework::RunState &state)
{
    if (!state.FrmMenu)
        runtime::Raise(runtime::err::ObjectNotSet);
    framework::Progress &menu = *state.FrmMenu;

    qint32 n = menu.NbConv(NumEtape);
    qint32 i = 0;
    const qint32 total = menu.NbTot(NumEtape);
    menu.SetProgress(0, total);

    if (framework::TableVide(&src)) {
        menu.SetProgress(1, 1);
        menu.NbConvertis(NumEtape, 0);
        return true;
    }

    src.MoveFirst();
    // The stop flag is raised inside NbConvertis; testing it before each record leaves every
    // record either wholly saved or not begun.
    while (!src.EOF() && !state.ConversionInterrompue) {
        dst.AddNew();
        if (!CopieEnreg(src, dst))
            return false;
        try {
            framework::MiseAJour(dst);
            ++n;
            menu.NbConvertis(NumEtape, n);
        } catch (const runtime::Error &e) {
            if (e.number() != DuplicateKey)
                throw;
            dst.CancelUpdate(); // the refused record is abandoned, uncounted
        }
        ++i;
        menu.SetProgress(i, total);
        src.MoveNext();
    }
    return true;
}

} // namespace

bool CopieTable(const QString &NomTable, qint16 NumEtape, dao::Database &DbSrc,
                dao::Database &DbDst, const std::optional<QString> &NomDest,
                framework::RunState &state)
{
    if (NomTable.isEmpty())
        return true;
    const QString dest = NomDest.value_or(NomTable);

    std::unique_ptr<dao::Recordset> src;
    std::unique_ptr<dao::Recordset> dst;
    bool result = false;
    try {
        src = framework::OuvreTable(DbSrc, {runtime::Variant(NomTable)});
        dst = framework::OuvreTable(DbDst, {runtime::Variant(dest)});
        result = copyRecords(*src, *dst, NumEtape, state);
    } catch (const runtime::Error &) {
        // Shown by nobody: the caller's step goes on with the counts reached.
        runtime::Err().Clear();
        result = false;
    }
    framework::FermeTable(dst);
    framework::FermeTable(src);
    return result;
}

bool CopieTable(const QString &NomTable, qint16 NumEtape, dao::Database &DbSrc,
                dao::Database &DbDst, framework::RunState &state)
{
    return CopieTable(NomTable, NumEtape, DbSrc, DbDst, std::nullopt, state);
}

} // namespace toolkit
