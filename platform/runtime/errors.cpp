#include "platform/runtime/errors.h"

#include <map>

namespace runtime {

namespace {

const std::map<int, const char *> &descriptions()
{
    static const std::map<int, const char *> table = {
        {5, "Argument ou appel de procédure incorrect"},
        {6, "Dépassement de capacité"},
        {13, "Type incompatible"},
        {94, "Utilisation incorrecte de Null"},
    };
    return table;
}

} // namespace

Error::Error(int number, QString description)
    : number_(number), description_(std::move(description)),
      what_(QString("%1: %2").arg(number).arg(description_).toStdString())
{
}

QString ErrorDescription(int number)
{
    const auto it = descriptions().find(number);
    return it == descriptions().end() ? QString() : QString::fromUtf8(it->second);
}

void Raise(int number, const QString &detail)
{
    QString text = ErrorDescription(number);
    if (text.isEmpty())
        text = QStringLiteral("Erreur définie par l'application ou par l'objet");
    if (text.contains(QLatin1Char('|')))
        text.replace(QLatin1Char('|'), detail);
    throw Error(number, text);
}

void ErrObject::Set(int number, const QString &description)
{
    Number = number;
    Description = description.isEmpty() ? ErrorDescription(number) : description;
}

ErrObject &Err()
{
    static ErrObject current;
    return current;
}

} // namespace runtime
