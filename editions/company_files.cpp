#include "editions/company_files.h"

#include "editions/rows_p.h"
#include "editions/schema.h"
#include "platform/dao/dao.h"
#include "platform/files/paths.h"
#include "platform/files/text_file.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>

namespace editions
{

namespace
{

const QString kTemplateVersion = QStringLiteral("9.0.00");
const QString kVersionLabel = QStringLiteral("Version des données:");

[[noreturn]] void fileFailure(const QString &what)
{
    throw SchemaError(what.toStdString());
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        fileFailure(QStringLiteral("cannot create the folder %1").arg(folder));
}

void writeLines(const QString &path, const QStringList &lines)
{
    files::TextWriter out(path);
    for (const QString &line : lines)
        out.PrintLine(line);
    out.Close();
}

void createDatabase(const QString &path, const Schema &schema,
                    const detail::RowsText *rows = nullptr)
{
    std::unique_ptr<dao::Database> db = CreateDatabase(path, schema);
    if (rows)
        detail::InsertRows(*db, schema, *rows);
    db->Close();
}

QString rowsName(Family family)
{
    switch (family) {
    case Family::Solane: return QStringLiteral("solane");
    case Family::Forteman: return QStringLiteral("forteman");
    case Family::Qor: break;
    }
    return QStringLiteral("qor");
}

/// The smallest well-formed picture: a 2 by 2 pixel, 24-bit Windows bitmap.
QByteArray logoBytes()
{
    QByteArray b;
    auto put = [&b](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            b.append(char((value >> (8 * i)) & 0xFF));
    };
    b.append("BM");
    put(70, 4); // file size
    put(0, 4);
    put(54, 4); // offset of the pixels
    put(40, 4); // header size
    put(2, 4);  // width
    put(2, 4);  // height
    put(1, 2);  // planes
    put(24, 2); // bits per pixel
    put(0, 4);  // no compression
    put(16, 4); // pixel bytes: two rows of 6 bytes padded to 8
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int row = 0; row < 2; ++row) {
        b.append("\x20\x40\xC0\xC0\x40\x20", 6);
        put(0, 2);
    }
    return b;
}

void addUserFields(dao::Database &db, Schema &schema, const std::vector<UserField> &fields)
{
    for (const UserField &u : fields) {
        TableSchema *table = schema.table(u.table);
        if (!table)
            fileFailure(QStringLiteral("no table %1 for the user field %2").arg(u.table, u.name));
        dao::TableDef &def = db.TableDefs()(table->name);
        std::unique_ptr<dao::Field> f = def.CreateField(u.name, u.type, u.size);
        if (u.type == dao::dbText || u.type == dao::dbMemo)
            f->SetAllowZeroLength(true);
        def.Fields().Append(std::move(f));
        dao::Field &stored = def.Fields()(u.name);
        stored.Properties().Append(stored.CreateProperty(QStringLiteral("NomClair"), dao::dbText,
                                                         runtime::Variant(u.name)));
        stored.Properties().Append(
            stored.CreateProperty(QStringLiteral("ORVFormat"), dao::dbText, runtime::Variant("@")));
        stored.Properties().Append(stored.CreateProperty(QStringLiteral("Supplement"),
                                                         dao::dbBoolean, runtime::Variant(true)));
        stored.Properties().Append(stored.CreateProperty(QStringLiteral("FormatSaisie"),
                                                         dao::dbText, runtime::Variant(">")));
        FieldSchema fs;
        fs.name = u.name;
        fs.type = u.type;
        fs.size = u.size;
        table->fields.push_back(fs);
    }
}

void setUserFieldValues(dao::Database &db, const std::vector<UserField> &fields)
{
    for (const UserField &u : fields) {
        if (!u.value)
            continue;
        std::unique_ptr<dao::Recordset> rs = db.OpenRecordset(u.table, dao::dbOpenTable);
        while (!rs->EOF()) {
            rs->Edit();
            rs->Fields(u.name).SetValue(*u.value);
            rs->Update();
            rs->MoveNext();
        }
        rs->Close();
    }
}

/// Removes a folder left by an interrupted build; nothing when it does not exist.
void removeFolder(const QString &path)
{
    QDir dir(path);
    if (dir.exists() && !dir.removeRecursively())
        fileFailure(QStringLiteral("cannot remove %1").arg(path));
}

/// Builds `parent`/`name` aside in a hidden folder and then puts it in place: the new folder
/// and the old one trade places in one step, so the folder is never missing or half made.
void replaceFolder(const QString &parent, const QString &name,
                   const std::function<void(const QString &folder)> &build)
{
    makeFolder(parent);
    const QString base = files::WithSlash(parent);
    const QString target = base + name;
    const QString staging = base + QLatin1Char('.') + name + QStringLiteral(".new");
    const QString old = base + QLatin1Char('.') + name + QStringLiteral(".old");
    removeFolder(staging);
    removeFolder(old);
    makeFolder(staging);
    try {
        build(staging + QLatin1Char('/'));
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(target);
    auto failure = [&](const QString &what) {
        fileFailure(what.arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    };
    if (!QFileInfo::exists(target)) {
        if (::rename(from.constData(), to.constData()) != 0)
            failure(QStringLiteral("cannot put %1 in place: %2"));
        return;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        removeFolder(staging); // now the old folder
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        failure(QStringLiteral("cannot put %1 in place: %2"));
    // A file system that cannot swap two folders: the old one is moved aside first.
    if (::rename(to.constData(), QFile::encodeName(old).constData()) != 0)
        failure(QStringLiteral("cannot move %1 aside: %2"));
    if (::rename(from.constData(), to.constData()) != 0)
        failure(QStringLiteral("cannot put %1 in place: %2"));
    removeFolder(old);
}

} // namespace

QString CompanyName(Family family)
{
    switch (family) {
    case Family::Solane: return QStringLiteral("Plomberie Blanc");
    case Family::Forteman: return QStringLiteral("Bâtiment Martin SARL");
    case Family::Qor: break;
    }
    return QStringLiteral("Menuiserie Roux");
}

CompanyFile BuildCompanyFile(const QString &folder, Edition edition,
                             const CompanyFileOptions &options)
{
    const EditionInfo &info = Info(edition);
    const QString companyName = options.companyName.value_or(CompanyName(info.family));
    CompanyFile out;
    out.folder = files::WithSlash(folder);
    makeFolder(out.folder);
    const QString versionText = options.version.value_or(info.defaultVersion);
    out.version = VersionNumber(versionText);

    Schema schema = EditionSchema(edition, out.version);
    for (const QString &omitted : options.omitTables)
        std::erase_if(schema.tables, [&](const TableSchema &t) {
            return t.name.compare(omitted, Qt::CaseInsensitive) == 0;
        });

    out.database = out.folder + DatabaseFileName(edition);
    {
        std::unique_ptr<dao::Database> db = CreateDatabase(out.database, schema);
        addUserFields(*db, schema, options.userFields);
        if (options.rows) {
            detail::InsertRows(*db, schema, detail::LoadRows(rowsName(info.family)));
            setUserFieldValues(*db, options.userFields);
        }
        // The company name is the option's, whatever the row text says.
        if (options.rows && schema.table(QStringLiteral("DefSte"))) {
            std::unique_ptr<dao::Recordset> rs = db->OpenRecordset(QStringLiteral("DefSte"));
            for (; !rs->EOF(); rs->MoveNext()) {
                rs->Edit();
                rs->Fields("Rs").SetValue(companyName);
                rs->Update();
            }
            rs->Close();
        }
        db->Close();
    }
    const detail::RowsText companion = detail::LoadRows(QStringLiteral("companion"));
    createDatabase(out.folder + QStringLiteral("PrmEdt.Mdb"), PrmEdtSchema(),
                   options.rows ? &companion : nullptr);
    createDatabase(out.folder + QStringLiteral("Date.Mdb"), DateSchema(),
                   options.rows ? &companion : nullptr);

    out.steDat = out.folder + QStringLiteral("Ste.dat");
    writeLines(out.steDat, {companyName, kVersionLabel + versionText, info.label});

    const QStringList iniNames =
        options.iniNames.isEmpty() ? QStringList{info.iniName} : options.iniNames;
    for (const QString &name : iniNames) {
        const QString path = out.folder + name;
        if (out.ini.isEmpty())
            out.ini = path;
        bool ok = ini::WritePrivateProfileString(
            QStringLiteral("Société"), QStringLiteral("Raison sociale"), companyName, path);
        if (ok && options.defaultVatCode)
            ok = ini::WritePrivateProfileString(QStringLiteral("TVA"),
                                                QStringLiteral("Code par défaut"),
                                                *options.defaultVatCode, path);
        if (!ok)
            fileFailure(QStringLiteral("cannot write %1").arg(path));
    }

    if (options.logo) {
        QFile logo(out.folder + QStringLiteral("LogoSte.bmp"));
        if (!logo.open(QIODevice::WriteOnly) || logo.write(logoBytes()) != 70)
            fileFailure(QStringLiteral("cannot write %1").arg(logo.fileName()));
    }
    return out;
}

QStringList InstalledVersionLines(Edition destination)
{
    return {QStringLiteral("Dossier modèle"), kVersionLabel + kTemplateVersion,
            Info(destination).label};
}

void WriteInstalledVersionFile(const QString &dataFolder, Edition destination)
{
    makeFolder(dataFolder);
    writeLines(files::WithSlash(dataFolder) + InstalledVersionFileName(destination),
               InstalledVersionLines(destination));
}

void BuildTemplate(const QString &folder, Edition destination)
{
    if (!IsDestination(destination))
        throw std::invalid_argument("only the three version-9 editions have templates");
    const QString base = files::WithSlash(folder);
    makeFolder(base);
    createDatabase(base + DatabaseFileName(destination),
                   EditionSchema(destination, VersionNumber(kTemplateVersion)));
    writeLines(base + InstalledVersionFileName(destination), InstalledVersionLines(destination));
    createDatabase(base + QStringLiteral("PrmEdt.Mdb"), PrmEdtSchema());
    if (destination == Edition::VantorV9)
        createDatabase(base + QStringLiteral("Date.Mdb"), DateSchema());
}

void BuildTemplates(const QString &programFolder)
{
    for (Edition e : {Edition::EditionSolaneV9, Edition::PlenarV9, Edition::VantorV9})
        replaceFolder(programFolder, TemplateFolderName(e),
                      [e](const QString &folder) { BuildTemplate(folder, e); });
}

const std::vector<SampleLayout> &SampleCompanyFiles()
{
    static const std::vector<SampleLayout> layout = {
        {Edition::FortemanV7, QStringLiteral("TecmoFort7")},
        {Edition::QorV7, QStringLiteral("Tecmor7")},
        {Edition::SolaneV7, QStringLiteral("TecmoSol7")},
    };
    return layout;
}

QString SampleDataFolderName()
{
    return QStringLiteral("Donnees");
}

void BuildSample(const QString &folder)
{
    const QFileInfo target(QDir::cleanPath(folder));
    replaceFolder(target.path(), target.fileName(), [](const QString &staging) {
        for (const SampleLayout &s : SampleCompanyFiles())
            BuildCompanyFile(staging + s.folder, s.edition);
        const QString data = staging + SampleDataFolderName();
        for (Edition e : {Edition::EditionSolaneV9, Edition::PlenarV9, Edition::VantorV9})
            WriteInstalledVersionFile(data, e);
        // A company the server can post invoices into on a machine without the financial
        // module.
        // The server reads the company INI as Ste.ini only.
        CompanyFileOptions serverOptions;
        serverOptions.iniNames = {QStringLiteral("Ste.ini")};
        const CompanyFile server =
            BuildCompanyFile(staging + "Kbrfort/SOC1", Edition::PlenarV9, serverOptions);
        auto db = dao::DBEngine().Workspaces(0).OpenDatabase(server.database);
        db->Execute(QStringLiteral("UPDATE DefSteFinancier SET Lien = False"));
        db->Close();
    });
}

} // namespace editions
