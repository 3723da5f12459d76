#include "editions/edition_table.h"

#include <QStringList>

#include <stdexcept>

namespace editions
{

namespace
{

const std::vector<EditionInfo> &table()
{
    static const std::vector<EditionInfo> rows = [] {
        const QString ini = QStringLiteral("Ste.ini");
        const QString iniTxt = QStringLiteral("Ste.ini.txt");
        const QString fortem = QStringLiteral("Fortem");
        const QString tecmo = QStringLiteral("Tecmo");
        const QString tecmoSol = QStringLiteral("TecmoSol");
        auto row = [](Edition e, const char *label, Family f, const QString &base, qint32 from,
                      qint32 to, const char *version, const QString &iniName, const char *schema) {
            return EditionInfo{
                e,       QString::fromUtf8(label), f, base, from, to, QString::fromUtf8(version),
                iniName, QString::fromUtf8(schema)};
        };
        using E = Edition;
        using F = Family;
        return std::vector<EditionInfo>{
            row(E::FortemanV1, "Tecmora FORTEMAN V1.xx", F::Forteman, fortem, 0, 20000, "1.4.0",
                ini, "forteman_v1"),
            row(E::QorV1, "Tecmora QOR V1.xx", F::Qor, tecmo, 0, 20000, "1.4.0", ini, "qor_v1"),
            row(E::QorV2, "Tecmora QOR V2.xx", F::Qor, tecmo, 20000, 40000, "2.0.05", ini,
                "qor_v2"),
            row(E::FortemanV2, "Tecmora FORTEMAN V2.xx", F::Forteman, fortem, 20000, 40000,
                "2.0.05", ini, "forteman_v2"),
            row(E::QorV4, "Tecmora QOR V4.xx", F::Qor, tecmo, 40000, 50000, "4.0.00", iniTxt,
                "qor_v4"),
            row(E::FortemanV4, "Tecmora FORTEMAN V4.xx", F::Forteman, fortem, 40000, 50000,
                "4.0.00", iniTxt, "forteman_v4"),
            row(E::SolaneV1, "Tecmora SOLANE V1.xx", F::Solane, tecmoSol, 10000, 20000, "1.0.00",
                ini, "solane_v1"),
            row(E::FortemanV5, "Tecmora FORTEMAN V5.xx", F::Forteman, fortem, 50000, 60000,
                "5.0.00", iniTxt, "forteman_v5"),
            row(E::QorV5, "Tecmora QOR V5.xx", F::Qor, tecmo, 50000, 60000, "5.0.00", iniTxt,
                "qor_v5"),
            row(E::FortemanV6, "Tecmora FORTEMAN V6.xx", F::Forteman, fortem, 60000, 70000,
                "6.0.00", iniTxt, "forteman_v6"),
            row(E::QorV6, "Tecmora QOR V6.xx", F::Qor, tecmo, 60000, 70000, "6.0.00", iniTxt,
                "qor_v6"),
            row(E::FortemanV7, "Tecmora FORTEMAN V7.xx", F::Forteman, fortem, 70000, 80000,
                "7.0.00", iniTxt, "forteman_v7"),
            row(E::QorV7, "Tecmora QOR V7.xx", F::Qor, tecmo, 70000, 80000, "7.0.00", iniTxt,
                "qor_v7"),
            row(E::SolaneV6, "Tecmora SOLANE V6.xx", F::Solane, tecmoSol, 60000, 70000, "6.0.00",
                iniTxt, "solane_v6"),
            row(E::SolaneV7, "Tecmora SOLANE V7.xx", F::Solane, tecmoSol, 70000, 80000, "7.0.00",
                iniTxt, "solane_v7"),
            row(E::EditionSolaneV8, "Tecmora Edition Solane V8.xx", F::Solane, tecmoSol, 80000,
                90000, "8.0.00", iniTxt, "edition_solane_v8"),
            row(E::PlenarV8, "Tecmora Plenar V8.xx", F::Forteman, fortem, 80000, 90000, "8.0.00",
                iniTxt, "plenar_v8"),
            row(E::VantorV8, "Tecmora Vantor V8.xx", F::Qor, tecmo, 80000, 90000, "8.0.00", iniTxt,
                "vantor_v8"),
            row(E::EditionSolaneV9, "Tecmora Edition Solane V9.xx", F::Solane, tecmoSol, 90000,
                100000, "9.0.00", iniTxt, "edition_solane_v9"),
            row(E::PlenarV9, "Tecmora Plenar V9.xx", F::Forteman, fortem, 90000, 100000, "9.0.00",
                iniTxt, "plenar_v9"),
            row(E::VantorV9, "Tecmora Vantor V9.xx", F::Qor, tecmo, 90000, 100000, "9.0.00", iniTxt,
                "vantor_v9"),
        };
    }();
    return rows;
}

} // namespace

const std::vector<Edition> &AllEditions()
{
    static const std::vector<Edition> all = [] {
        std::vector<Edition> v;
        for (const EditionInfo &i : table())
            v.push_back(i.edition);
        return v;
    }();
    return all;
}

const EditionInfo &Info(Edition edition)
{
    for (const EditionInfo &i : table())
        if (i.edition == edition)
            return i;
    throw std::invalid_argument("unknown edition");
}

qint16 Code(Edition edition)
{
    return static_cast<qint16>(edition);
}

std::optional<Edition> EditionOfCode(int code)
{
    for (const EditionInfo &i : table())
        if (Code(i.edition) == code)
            return i.edition;
    return std::nullopt;
}

bool IsDestination(Edition edition)
{
    return edition == Edition::EditionSolaneV9 || edition == Edition::PlenarV9 ||
           edition == Edition::VantorV9;
}

bool IsSource(Edition edition)
{
    return edition != Edition::VantorV9;
}

QString DatabaseFileName(Edition edition)
{
    return Info(edition).base + QStringLiteral(".mdb");
}

QString TemplateFolderName(Edition edition)
{
    switch (edition) {
    case Edition::EditionSolaneV9: return QStringLiteral("BaseSol");
    case Edition::PlenarV9: return QStringLiteral("BaseFortem");
    case Edition::VantorV9: return QStringLiteral("BaseQOR");
    default: return QString();
    }
}

QString InstalledVersionFileName(Edition edition)
{
    return Info(edition).base + QStringLiteral(".dat");
}

qint32 VersionNumber(const QString &text)
{
    QString s = text;
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        s = s.mid(colon + 1);
    const QStringList parts = s.trimmed().split(QLatin1Char('.'));
    static const qint32 weights[] = {10000, 1000, 1};
    qint32 v = 0;
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i)
        v += parts[i].trimmed().toInt() * weights[i];
    return v;
}

} // namespace editions
