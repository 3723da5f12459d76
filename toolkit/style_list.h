#pragma once

// The document style list: the Polices memo of a sales document header, one display style per
// kind of document line, one line of text per style:
//   Type:T/Niveau:1/Forecolor:0/Backcolor:16777215/Name:Verdana/Bold:Vrai/Italic:Vrai/Size:12/
//   Charset:0/Strikethrough:Faux/Underline:Vrai/
// every line ended by CR LF. The version-9 editions expect ten styles in a fixed order; older
// files hold fewer, with at entries 2 to 5 the styles that the new list holds at 6 to 9.

#include <QString>

#include <array>
#include <vector>

namespace toolkit
{

/// One display style. A blank style has empty texts, zero numbers and False Booleans.
struct StyleLigne {
    QString Type;   ///< "T" section, "S" subtotal, empty for the others
    QString Niveau; ///< "1" to "6" for sections, "1" or "2" for work components, else empty
    bool Bold = false;
    qint16 Charset = 0;
    bool Italic = false;
    double Size = 0;
    bool Strikethrough = false;
    bool Underline = false;
    QString Name;         ///< font name
    qint32 ForeColor = 0; ///< Windows colour value: red in the lowest byte
    qint32 BackColor = 0;

    bool operator==(const StyleLigne &) const = default;
};

inline constexpr int NombrePolicesDefaut = 10;

/// The style lists a document conversion works with, owned by that conversion.
struct EtatPolices {
    /// The style list of the document being copied, from entry 0.
    std::vector<StyleLigne> TabPolices;
    /// The ten default styles: section levels 1 to 6, component of a work, component of a
    /// sub-work, subtotal, plain element. Filled by InitPolicesDefaut.
    std::array<StyleLigne, NombrePolicesDefaut> TabPolicesDefaut;
};

/// Fills `etat.TabPolicesDefaut` with the ten default styles; each call rebuilds the same ten.
void InitPolicesDefaut(EtatPolices &etat);

/// Parses a style-list text into `etat.TabPolices` from entry 0 (the caller empties it first):
/// line k gives entry k, an empty line a blank entry. Keys are read in any case and unknown keys
/// ignored. A colour, Charset or Boolean that does not convert raises the conversion error, the
/// entries read until then staying in place.
void LitPolices(EtatPolices &etat, const QString &Texte);

/// Returns the part of `Texte` before the first `Separateur` (compared without regard to case)
/// and removes it and the separator from `Texte`; without a separator returns the whole text
/// and leaves `Texte` empty.
QString ExtraitJeton(QString &Texte, const QString &Separateur);

/// One style as a line of the text form, without its line end. Written the same whatever the
/// machine's locale: Booleans as "Vrai"/"Faux", Size with a decimal comma.
QString TexteStyle(const StyleLigne &style);

/// The text form of a style list: every line, the last one included, ended by CR LF.
QString TextePolices(const std::vector<StyleLigne> &styles);

/// Rebuilds a document's style list for the version-9 editions: entries 0 and 1 stay, entries 2
/// to 5 take the defaults of section levels 3 to 6, the former entries 2 to 5 move to 6 to 9;
/// a shorter list is completed with blank entries, entries beyond 9 are dropped. Fills the
/// defaults and leaves the ten entries in `etat.TabPolices`. An empty text stays empty. Errors of
/// LitPolices reach the caller.
QString ReconstruitPolices(EtatPolices &etat, const QString &Texte);

} // namespace toolkit
