#include "workbench/subfolder_copy.h"

#include "framework/services.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/runtime/errors.h"

#include <QFileInfo>

#include <vector>

namespace workbench
{

ProgressionOctets::ProgressionOctets(framework::Progress *menu, qint64 total)
    : menu_(menu), total_(total)
{
    if (menu_)
        menu_->SetProgress(0, 100);
}

void ProgressionOctets::Ajoute(qint64 bytes)
{
    fait_ += bytes;
    if (menu_)
        menu_->SetProgress(Pourcentage(), 100);
}

qint32 ProgressionOctets::Pourcentage() const
{
    if (total_ <= 0)
        return 100;
    if (fait_ >= total_)
        return 100;
    // Both below 2^63 / 100 for any real folder; the quotient is below 100.
    return qint32(fait_ * 100 / total_);
}

namespace
{

/// One operation of the copy, in the order it is done.
struct Operation {
    enum Kind { CreeDossier, CopieFichier } kind;
    QString source;
    QString destination;
    qint64 taille = 0;
};

/// The folder as the disk holds it, links resolved; empty when it does not exist.
QString cheminReel(const QString &folder)
{
    return QFileInfo(files::ResolveNoCase(folder)).canonicalFilePath();
}

/// Lists the whole copy before anything is written, so that a destination lying inside the
/// source never sees its own new content, and the byte total is known.
class Plan
{
public:
    explicit Plan(const QString &destinationReelle) : destinationReelle_(destinationReelle) {}

    void ajoute(const QString &source, const QString &destination, bool racine)
    {
        const QString excluses = ExclusionsSousDossiers.toUpper();
        QStringList sousDossiers;
        const QString dossier = files::ResolveNoCase(source);
        for (const QString &nom :
             files::ListFolder(dossier, QStringLiteral("*.*"), files::Entries::All)) {
            const QFileInfo info(dossier + QLatin1Char('/') + nom);
            if (info.isDir()) {
                if (info.isSymLink())
                    continue; // never followed: it may lead back up the tree
                if (!destinationReelle_.isEmpty() && info.canonicalFilePath() == destinationReelle_)
                    continue; // the new company folder itself
                operations.push_back(
                    {Operation::CreeDossier, QString(), destination + QLatin1Char('/') + nom});
                sousDossiers << nom;
            } else if (info.isFile()) {
                if (racine && excluses.contains(nom.toUpper()))
                    continue;
                operations.push_back({Operation::CopieFichier, source + QLatin1Char('/') + nom,
                                      destination + QLatin1Char('/') + nom, info.size()});
                total += info.size();
            }
        }
        for (const QString &nom : sousDossiers)
            ajoute(source + QLatin1Char('/') + nom, destination + QLatin1Char('/') + nom, false);
    }

    std::vector<Operation> operations;
    qint64 total = 0;

private:
    QString destinationReelle_;
};

} // namespace

bool CopieSousDossiers(framework::RunState &state, const QString &RepSource, const QString &RepDest,
                       bool CopieSsDossier, const QString &TitreErreur)
{
    if (!CopieSsDossier)
        return true;
    try {
        Plan plan(cheminReel(RepDest));
        plan.ajoute(RepSource, RepDest, true);
        ProgressionOctets progression(state.FrmMenu, plan.total);
        for (const Operation &op : plan.operations) {
            try {
                if (op.kind == Operation::CreeDossier) {
                    files::MkDir(op.destination);
                } else {
                    files::FileCopy(op.source, op.destination);
                    progression.Ajoute(op.taille);
                }
            } catch (const runtime::Error &e) {
                // The user is told which of their files or folders was left behind.
                throw runtime::Error(
                    e.number(),
                    e.description() + QStringLiteral(" : ") +
                        (op.kind == Operation::CreeDossier ? op.destination : op.source));
            }
        }
        return true;
    } catch (const runtime::Error &e) {
        runtime::Err().Set(e);
        framework::AfficheErreur(TitreErreur);
        return false;
    }
}

} // namespace workbench
