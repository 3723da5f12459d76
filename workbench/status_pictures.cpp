#include "workbench/status_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace workbench
{

namespace
{

QPixmap blanc()
{
    QPixmap picture(TailleImageStatut, TailleImageStatut);
    picture.fill(Qt::white);
    return picture;
}

QPixmap coche(const QColor &couleur)
{
    QPixmap picture = blanc();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(couleur, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(3, 7.5);
    tick.lineTo(6.2, 11);
    tick.lineTo(12, 3.5);
    p.drawPath(tick);
    return picture;
}

QPixmap croix(const QColor &couleur)
{
    QPixmap picture = blanc();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(couleur, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 3.5), QPointF(3.5, 11.5));
    return picture;
}

} // namespace

QPixmap ImageRessource(const QString &nom)
{
    const QString n = nom.toUpper();
    if (n == QLatin1String("COMPLET"))
        return coche(QColor(0, 0, 128));
    if (n == QLatin1String("PARTIEL"))
        return coche(QColor(192, 192, 192));
    if (n == QLatin1String("AUCUN"))
        return croix(QColor(255, 0, 0));
    return QPixmap();
}

QPixmap ImageStatut(StatutEtape statut)
{
    return ImageRessource(NomImageStatut(statut));
}

} // namespace workbench
