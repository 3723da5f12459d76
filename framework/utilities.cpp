#include "framework/utilities.h"

#include "platform/files/cp1252.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/ini/private_profile.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QFileInfo>

#include <cmath>

namespace framework
{

double ValeurNumerique(const runtime::Variant &value)
{
    // A NaN or an infinity goes on as it is, as the language's conversion of a Double lets it
    // through: read from its text ("1,#INF", "-1,#IND") it would pass for 1 or -1.
    const double nonFinite = [&] {
        switch (value.type()) {
        case runtime::VarType::Single: return double(value.asSingle());
        case runtime::VarType::Double: return value.asDouble();
        case runtime::VarType::Date: return value.asDate().serial;
        default: return 0.0;
        }
    }();
    if (!std::isfinite(nonFinite))
        return nonFinite;
    try {
        return runtime::CDbl(value);
    } catch (const runtime::Error &) {
        // Not a number under French conventions: try the text's leading number below.
    }
    try {
        return runtime::Val(runtime::CStr(value));
    } catch (const runtime::Error &) {
        // Null has no text; a number beyond a double's range overflows.
        return 0;
    }
}

double Arrondi(double value, qint16 decimals)
{
    double factor = 1;
    switch (decimals) {
    case 1: factor = 10; break;
    case 2: factor = 100; break;
    case 3: factor = 1000; break;
    case 4: factor = 10000; break;
    default:
        if (decimals >= 5) {
            // Single precision on purpose: from 11 decimals on the factor is not exactly 10^n,
            // and the results must stay those the company files already hold.
            float single = 1;
            for (qint16 i = 0; i < decimals; ++i)
                single *= 10;
            factor = double(single);
        }
        break;
    }
    const double scaled = std::floor(value * factor + 0.500001);
    const double result = scaled / factor;
    if (!std::isfinite(factor) || !std::isfinite(scaled) || !std::isfinite(result))
        runtime::Raise(runtime::err::Overflow);
    return result;
}

namespace
{

QString iniPath(const RunState &state)
{
    return state.RepAppli + NomFichierIni;
}

} // namespace

QString LitIni(const RunState &state, const QString &section, const QString &key)
{
    constexpr qint32 bufferSize = 500;
    QString buffer;
    const qint32 length =
        ini::GetPrivateProfileString(section, key, QString(), buffer, bufferSize, iniPath(state));
    return buffer.left(length);
}

void EcritIni(const RunState &state, const QString &section, const QString &key,
              const runtime::Variant &value)
{
    const QString text = runtime::CStr(value); // Null raises 94 before anything is written
    ini::WritePrivateProfileString(section, key, text, iniPath(state));
}

void EcritFichierTexte(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    // Whole or not at all: the old content stays until the new one is on the disk.
    files::WriteWholeFile(path, files::ToWindows1252(text));
}

bool EstVide(const runtime::Variant &value)
{
    return value.isNull() || value.isEmpty() || (value.isString() && value.asString().isEmpty());
}

void DecoupeChemin(QString path, QString &folder, QString &name, QString &extension)
{
    const auto isSeparator = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('/');
    };
    folder.clear();
    name.clear();
    extension.clear();
    bool collectingExtension = true;
    while (!path.isEmpty() && !isSeparator(path.back())) {
        const QChar last = path.back();
        if (last == QLatin1Char('.') && collectingExtension)
            collectingExtension = false;
        else if (collectingExtension)
            extension.prepend(last);
        else
            name.prepend(last);
        path.chop(1);
    }
    folder = path;
    // No dot, or a dot that opened the last part: what was collected is the name.
    if (name.isEmpty()) {
        name = extension;
        extension.clear();
    }
}

bool FichierExisteServeur(const QString &name)
{
    const QString slashed = files::ToSlashes(name);
    const qsizetype cut = slashed.lastIndexOf(QLatin1Char('/')) + 1;
    const QString folder = slashed.left(cut);
    const QString last = slashed.mid(cut);
    if (slashed.isEmpty() || folder.contains(QLatin1Char('*')) ||
        folder.contains(QLatin1Char('?')) || slashed.contains(QChar(0)))
        runtime::Raise(52, name);

    if (last.isEmpty()) // "x/": the folder itself
        return QFileInfo(files::ResolveNoCase(folder)).isDir();
    if (last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?')))
        return !files::ListFolder(folder, last, files::Entries::All).isEmpty();
    return QFileInfo::exists(files::ResolveNoCase(slashed));
}

bool FichierExiste(const QString &name)
{
    try {
        return FichierExisteServeur(name);
    } catch (const runtime::Error &) {
        return false;
    }
}

bool CodeDossierValide(const QString &code)
{
    if (code.isEmpty() || code.size() > LongueurMaxCodeDossier)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool lettre = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        const bool chiffre = u >= u'0' && u <= u'9';
        if (!lettre && !chiffre && u != u'-' && u != u'_')
            return false;
    }
    return true;
}

} // namespace framework
