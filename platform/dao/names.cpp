#include "platform/dao/dao_p.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace dao::detail
{

QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

bool sameName(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Names in ASCII, as nearly all are, differ here already: folding them gives nothing more.
    const auto ascii = [](const QString &t) {
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    return !(ascii(a) && ascii(b)) && nameKey(a) == nameKey(b);
}

QString quoteId(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace
{

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

/// Same text but for the case of ASCII letters: such names fold alike.
bool sameButAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const QChar *p = a.constData();
    const QChar *q = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t c = p[i].unicode(), d = q[i].unicode();
        if (c != d && (c >= 0x80 || asciiLower(c) != asciiLower(d)))
            return false;
    }
    return true;
}

} // namespace

FieldNames::FieldNames(const QStringList &names)
{
    size_t size = 8;
    while (size < size_t(names.size()) * 2)
        size *= 2;
    slots_.resize(size);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        const QString key = nameKey(name);
        if (byName.contains(key))
            foldedUnique_ = false;
        byName.insert(key, int(i));
        const quint32 hash = quickHash(name);
        size_t at = hash & (size - 1);
        // A repeated name keeps its last position, as the folded names do.
        while (slots_[at].position >= 0 && slots_[at].name != name)
            at = (at + 1) & (size - 1);
        slots_[at] = {name, int(i), hash};
    }
}

quint32 FieldNames::quickHash(const QString &name)
{
    // The length and three of the characters tell the names of a table apart, at a cost that
    // does not grow with their length; names of equal hashes are compared in full.
    const qsizetype n = name.size();
    if (n == 0)
        return 0;
    const QChar *p = name.constData();
    quint32 h = quint32(n);
    h = h * 31 + asciiLower(p[0].unicode());
    h = h * 31 + asciiLower(p[n / 2].unicode());
    h = h * 31 + asciiLower(p[n - 1].unicode());
    h *= 0x9E3779B1u;
    return h ^ (h >> 16);
}

int FieldNames::find(const QString &name) const
{
    const quint32 hash = quickHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].position >= 0; at = (at + 1) & mask) {
        const Slot &slot = slots_[at];
        // Compared in place: Qt's general comparison costs as much again as the whole lookup.
        if (slot.hash == hash && slot.name.size() == name.size() &&
            std::memcmp(slot.name.constData(), name.constData(),
                        size_t(name.size()) * sizeof(QChar)) == 0)
            return slot.position;
    }
    return findFolded(name, hash);
}

int FieldNames::findFolded(const QString &name, quint32 hash) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].position >= 0; at = (at + 1) & mask) {
        const Slot &slot = slots_[at];
        if (slot.hash == hash && sameButAsciiCase(slot.name, name))
            return foldedUnique_ ? slot.position : byName.value(nameKey(name), -1);
    }
    return byName.value(nameKey(name), -1);
}

int TableSchema::indexIndex(const QString &name) const
{
    for (size_t i = 0; i < indexes.size(); ++i)
        if (sameName(indexes[i].name, name))
            return int(i);
    // Index names belong to their table, as in Jet; a plain SQLite file names them across the
    // file, so its "TVA_Code" also answers to "Code".
    const QString prefix = this->name + QLatin1Char('_');
    for (size_t i = 0; i < indexes.size(); ++i) {
        const QString &own = indexes[i].name;
        if (own.size() > prefix.size() && own.startsWith(prefix, Qt::CaseInsensitive) &&
            sameName(own.mid(prefix.size()), name))
            return int(i);
    }
    return -1;
}

} // namespace dao::detail
