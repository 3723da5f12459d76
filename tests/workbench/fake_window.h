#pragma once

// The main window as the drivers see it, without a window: the progress members over the run's
// step table and the driver host, recording what the drivers show and asking the real counting
// when the grid is prepared.

#include "framework/run_state.h"
#include "workbench/driver_host.h"
#include "workbench/source_tables.h"
#include "workbench/step_table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace testing_support
{

class FakeWindow final : public framework::Progress, public workbench::DriverHost
{
public:
    explicit FakeWindow(framework::RunState &state) : state_(state)
    {
        state_.FrmMenu = this;
        workbench::InitTabEtapes(state_);
    }
    ~FakeWindow() override { state_.FrmMenu = nullptr; }
    FakeWindow(const FakeWindow &) = delete;
    FakeWindow &operator=(const FakeWindow &) = delete;

    // Progress members.
    void SetProgress(qint32 value, qint32 total) override
    {
        percent = total == 0 ? 0 : qint32(qint64(value) * 100 / total);
    }
    void NbConvertis(qint16 step, qint32 count) override
    {
        state_.TabEtapes.at(size_t(step)).NbConv = count;
        DoEvents();
    }
    qint32 NbTot(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbTot; }
    qint32 NbConv(qint16 step) override { return state_.TabEtapes.at(size_t(step)).NbConv; }

    // Counting grid.
    void SetVerrouGrille(bool locked) override { verrou = locked; }
    void AfficheExistants(qint16 step, qint32 count) override
    {
        existants[step] = count;
        convertis.erase(step);
        statuts.erase(step);
    }
    void AfficheConvertis(qint16 step, qint32 count) override
    {
        convertis[step] = count;
        statuts[step] = workbench::StatutEtape::Complet;
    }
    /// Where the user answers the stop (or quit) question: the `stopAt`-th call raises the
    /// stop flag, and so does the first call once step `stopDuringStep` is running.
    void DoEvents() override
    {
        ++events;
        if (stopAt && events == *stopAt)
            state_.ConversionInterrompue = true;
        if (stopDuringStep && !selections.isEmpty() && selections.back() == *stopDuringStep)
            state_.ConversionInterrompue = true;
    }
    void ParqueCurseur() override {}

    // Driver host.
    workbench::ValeursValidees Valeurs() const override { return valeurs; }
    QString Caption() const override { return QStringLiteral("Convertisseur Velmar Orvedra"); }
    void AideLig(const QString &texte) override
    {
        aides << texte;
        if (onAide)
            onAide(texte);
    }
    void DebutConversion() override
    {
        ++debuts;
        occupe = true;
    }
    void FinConversion() override
    {
        ++fins;
        occupe = false;
    }
    void SetConversionEnCours(bool enCours) override { conversionEnCours = enCours; }
    bool PrepareGrilleEtapes(bool compter) override
    {
        if (grilleARefaire) {
            workbench::InitTabEtapes(state_);
            grilleARefaire = false;
        }
        for (int i = 1; i <= framework::NombreEtapes; ++i) {
            state_.TabEtapes[size_t(i)].NbTot = 0;
            state_.TabEtapes[size_t(i)].NbConv = 0;
        }
        existants.clear();
        convertis.clear();
        statuts.clear();
        if (!compter)
            return true;
        return workbench::CompteTablesFortem(state_, *state_.BaseSource, *state_.BaseCible, this);
    }
    void SetGrilleARefaire() override { grilleARefaire = true; }
    void ReconstruitGrille() override
    {
        workbench::InitTabEtapes(state_);
        existants.clear();
        convertis.clear();
        statuts.clear();
        grilleReconstruite = true;
    }
    void VideCodeDossier() override { valeurs.CodeDossier.clear(); }
    void SelectionneEtape(qint16 step) override
    {
        selections << step;
        if (pendantEtape)
            pendantEtape(step);
    }
    void AfficheEtapeSansTable(qint16 step) override
    {
        sansTable << step;
        existants.erase(step);
        convertis.erase(step);
        statuts.erase(step);
    }
    void AfficheStatut(qint16 step, workbench::StatutEtape statut) override
    {
        statuts[step] = statut;
    }
    void SauveParametres() override { ++sauvegardes; }

    workbench::ValeursValidees valeurs;
    QList<qint16> sansTable; // steps shown without a table
    std::optional<int> stopAt;
    std::optional<qint16> stopDuringStep;
    /// Called as each step is selected, to look at the run from inside.
    std::function<void(qint16 step)> pendantEtape;
    std::function<void(const QString &)> onAide; // called with each help line

    qint32 percent = 0;
    bool verrou = false;
    int events = 0;
    QStringList aides;
    int debuts = 0;
    int fins = 0;
    bool occupe = false;
    bool conversionEnCours = false;
    bool grilleARefaire = false;
    bool grilleReconstruite = false;
    QList<qint16> selections;
    std::map<qint16, qint32> existants;
    std::map<qint16, qint32> convertis;
    std::map<qint16, workbench::StatutEtape> statuts;
    int sauvegardes = 0;

private:
    framework::RunState &state_;
};

} // namespace testing_support
