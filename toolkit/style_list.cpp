#include "toolkit/style_list.h"

#include "framework/utilities.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

namespace toolkit
{

namespace
{

const QString CrLf = QStringLiteral("\r\n");

StyleLigne styleDefaut(const char *type, const char *niveau, qint32 foreColor, bool bold,
                       bool italic, bool underline, double size)
{
    StyleLigne s;
    s.Type = QString::fromLatin1(type);
    s.Niveau = QString::fromLatin1(niveau);
    s.ForeColor = foreColor;
    s.BackColor = 16777215; // white
    s.Name = QStringLiteral("Verdana");
    s.Bold = bold;
    s.Italic = italic;
    s.Underline = underline;
    s.Size = size;
    return s;
}

void setItem(StyleLigne &style, const QString &key, const QString &value)
{
    const runtime::Variant v(value);
    const QString k = key.toUpper();
    if (k == QLatin1String("TYPE"))
        style.Type = value;
    else if (k == QLatin1String("NIVEAU"))
        style.Niveau = value;
    else if (k == QLatin1String("NAME"))
        style.Name = value;
    else if (k == QLatin1String("FORECOLOR"))
        style.ForeColor = runtime::CLng(v);
    else if (k == QLatin1String("BACKCOLOR"))
        style.BackColor = runtime::CLng(v);
    else if (k == QLatin1String("BOLD"))
        style.Bold = runtime::CBool(v);
    else if (k == QLatin1String("ITALIC"))
        style.Italic = runtime::CBool(v);
    else if (k == QLatin1String("UNDERLINE"))
        style.Underline = runtime::CBool(v);
    else if (k == QLatin1String("STRIKETHROUGH"))
        style.Strikethrough = runtime::CBool(v);
    else if (k == QLatin1String("SIZE"))
        style.Size = framework::ValeurNumerique(v); // "10,5" and "10.5" alike, letters 0
    else if (k == QLatin1String("CHARSET"))
        style.Charset = runtime::CInt(v);
}

} // namespace

void InitPolicesDefaut(EtatPolices &etat)
{
    auto &d = etat.TabPolicesDefaut;
    const char *const niveaux[] = {"1", "2", "3", "4", "5", "6"};
    for (int i = 0; i < 6; ++i)
        d[i] = styleDefaut("T", niveaux[i], 0, true, true, true, 12);
    d[6] = styleDefaut("", "1", 8421504, false, false, false, 10); // grey
    d[7] = styleDefaut("", "2", 12632256, true, true, false, 10);  // silver
    d[8] = styleDefaut("S", "", 128, true, false, false, 10);      // dark red
    d[9] = styleDefaut("", "", 0, false, false, false, 10);
}

QString ExtraitJeton(QString &Texte, const QString &Separateur)
{
    const qsizetype p = Texte.indexOf(Separateur, 0, Qt::CaseInsensitive);
    if (p < 0) {
        QString all = std::move(Texte);
        Texte.clear();
        return all;
    }
    QString token = Texte.left(p);
    Texte.remove(0, p + Separateur.size());
    return token;
}

void LitPolices(EtatPolices &etat, const QString &Texte)
{
    QString s = Texte;
    qsizetype k = 0;
    do {
        QString line = ExtraitJeton(s, CrLf);
        if (!line.isEmpty()) {
            etat.TabPolices.resize(k + 1);
            StyleLigne &style = etat.TabPolices[k];
            style = StyleLigne{};
            while (!line.isEmpty()) {
                QString item = ExtraitJeton(line, QStringLiteral("/"));
                const QString key = ExtraitJeton(item, QStringLiteral(":"));
                setItem(style, key, item);
            }
        }
        ++k; // an empty line still takes its index
    } while (!s.isEmpty());
}

QString TexteStyle(const StyleLigne &style)
{
    using runtime::CStr;
    using runtime::Variant;
    return QStringLiteral("Type:") + style.Type + QStringLiteral("/Niveau:") + style.Niveau +
           QStringLiteral("/Forecolor:") + CStr(Variant(style.ForeColor)) +
           QStringLiteral("/Backcolor:") + CStr(Variant(style.BackColor)) +
           QStringLiteral("/Name:") + style.Name + QStringLiteral("/Bold:") +
           CStr(Variant(style.Bold)) + QStringLiteral("/Italic:") + CStr(Variant(style.Italic)) +
           QStringLiteral("/Size:") + CStr(Variant(style.Size)) + QStringLiteral("/Charset:") +
           CStr(Variant(style.Charset)) + QStringLiteral("/Strikethrough:") +
           CStr(Variant(style.Strikethrough)) + QStringLiteral("/Underline:") +
           CStr(Variant(style.Underline)) + QLatin1Char('/');
}

QString TextePolices(const std::vector<StyleLigne> &styles)
{
    QString text;
    for (const StyleLigne &style : styles)
        text += TexteStyle(style) + CrLf;
    return text;
}

QString ReconstruitPolices(EtatPolices &etat, const QString &Texte)
{
    if (Texte.isEmpty())
        return Texte;
    InitPolicesDefaut(etat);
    etat.TabPolices.clear();
    LitPolices(etat, Texte);
    etat.TabPolices.resize(NombrePolicesDefaut);
    for (int i = 2; i <= 5; ++i) {
        etat.TabPolices[i + 4] = etat.TabPolices[i];
        etat.TabPolices[i] = etat.TabPolicesDefaut[i];
    }
    return TextePolices(etat.TabPolices);
}

} // namespace toolkit
