#include "integration_server/messages.h"

#include "integration_server/server_state.h"

#include <QRegularExpression>

#include <cstdio>

namespace integration_server
{

namespace
{

SortieMessages &sortie()
{
    static SortieMessages s;
    return s;
}

} // namespace

QString LigneMessage(const QString &text, const QString &title)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString line = text;
    line.replace(breaks, QStringLiteral(" "));
    return title + QStringLiteral(": ") + line;
}

void MessageServeur(const QString &text, const QString &title)
{
    const QString shownTitle = title.isNull() ? TitreApplication() : title;
    if (sortie()) {
        sortie()(text, shownTitle);
        return;
    }
    const QByteArray line = LigneMessage(text, shownTitle).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void AfficheAvis(const QString &) {}

void SetSortieMessages(SortieMessages s)
{
    sortie() = std::move(s);
}

} // namespace integration_server
