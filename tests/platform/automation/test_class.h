#pragma once

#include "platform/automation/automation_server.h"
#include "platform/runtime/conversions.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace testing_support
{

/// The sub-object of the tiny class.
class ClsEssaiSous : public QObject
{
    Q_OBJECT

public slots:
    void Texte(const QString &text) { texte_ = text; }
    QString LitTexte() const { return texte_; }

private:
    QString texte_;
};

/// A tiny automation class: a write-only property converted on store, its read-back, a method
/// with one value of each travelling type, and a sub-object.
class ClsEssai : public QObject
{
    Q_OBJECT

public:
    static inline std::atomic<int> alive = 0;
    ClsEssai() { ++alive; }
    ~ClsEssai() override { --alive; }

public slots:
    void Valeur(const QString &text)
    {
        automation::StoreOrFail([&] { valeur_ = runtime::CLng(runtime::Variant(text)); });
    }
    qint32 LitValeur() const { return valeur_; }
    QString Echo(const QString &s, qint16 n, qint32 i, double d, bool b) const
    {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(s)
            .arg(n)
            .arg(i)
            .arg(d)
            .arg(b ? QStringLiteral("Vrai") : QStringLiteral("Faux"));
    }
    QObject *Sous() { return &sous_; }

private:
    qint32 valeur_ = 0;
    ClsEssaiSous sous_;
};

} // namespace testing_support
