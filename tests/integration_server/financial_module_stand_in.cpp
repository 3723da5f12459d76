// A recording stand-in for the suite's financial module: owns "ORVLFINE.ClsProjet" on the
// session bus, answers every call the integration server makes on the module and its due-date
// and payment objects by name, and writes each call, in order, as one line of the log file:
// "<object>.<member>(<arguments>)".
//
//   --log FILE            the log (appended to, one line per call, flushed at once)
//   --refuse-dossier TEXT DossierOuvre answers False, with TEXT as MesErreur
//   --fail-suppr          EcheancesSuppr answers False
//   --refuse-line N       the due-date object's Lit answers False for line N
//   --due-dates LIST      due dates answered by LitFirst and LitSuivante:
//                         "yyyy-mm-dd,amount,mode,retention;..." (retention 0 or 1)
//   --hold MEMBER FILE    the first call of MEMBER ("Cls_Ech.Ecrit") is logged, "held" is
//                         written on standard output, and the answer waits for an exclusive lock
//                         on FILE, which the test holds until it lets the call go
//   --quit-at MEMBER      the first call of MEMBER is logged, then the module ends unanswered

#include "platform/automation/automation_server.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

struct Settings {
    QString log;
    QString refusal;
    bool refuseDossier = false;
    bool failSuppr = false;
    int refusedLine = 0;
    struct DueDate {
        QString date;
        double amount = 0;
        QString mode;
        bool retention = false;
    };
    QList<DueDate> dueDates;
    QString holdMember;
    QString holdLock;
    QString quitMember;
};

Settings settings;

class Recorder : public QObject
{
public:
    explicit Recorder(QString name) : name_(std::move(name)) {}

protected:
    void Record(const QString &member, const QVariantList &args) const
    {
        QStringList texts;
        for (const QVariant &a : args)
            texts << a.toString();
        const QString line = name_ + QLatin1Char('.') + member + QLatin1Char('(') +
                             texts.join(QStringLiteral(", ")) + QStringLiteral(")\n");
        if (!settings.log.isEmpty()) {
            QFile file(settings.log);
            if (file.open(QIODevice::Append))
                file.write(line.toUtf8());
        }
        const QString called = name_ + QLatin1Char('.') + member;
        if (called == settings.quitMember)
            std::_Exit(0);
        if (called == settings.holdMember) {
            settings.holdMember.clear();
            Hold();
        }
    }

    /// Answers once the test lets go of its lock on the hold file.
    static void Hold()
    {
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        const int fd = ::open(QFile::encodeName(settings.holdLock).constData(), O_RDWR);
        if (fd < 0) {
            std::perror("fake_financial_module: hold file");
            return;
        }
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        ::close(fd);
    }

private:
    QString name_;
};

class ClsEch : public Recorder
{
    Q_OBJECT

public:
    ClsEch() : Recorder(QStringLiteral("Cls_Ech")) {}

public slots:
    void vDateE(const QVariant &v) { Record(QStringLiteral("vDateE"), {v}); }
    void vLibelle(const QVariant &v) { Record(QStringLiteral("vLibelle"), {v}); }
    void vModeP(const QVariant &v) { Record(QStringLiteral("vModeP"), {v}); }
    void vMtDev(const QVariant &v) { Record(QStringLiteral("vMtDev"), {v}); }
    void vCodeDev(const QVariant &v) { Record(QStringLiteral("vCodeDev"), {v}); }
    void vCompte(const QVariant &v) { Record(QStringLiteral("vCompte"), {v}); }
    void vCode(const QVariant &v) { Record(QStringLiteral("vCode"), {v}); }
    void vDateP(const QVariant &v) { Record(QStringLiteral("vDateP"), {v}); }
    void vProvApp(const QVariant &v) { Record(QStringLiteral("vProvApp"), {v}); }
    void vNumGest(const QVariant &v) { Record(QStringLiteral("vNumGest"), {v}); }
    void vRefDoc(const QVariant &v) { Record(QStringLiteral("vRefDoc"), {v}); }
    void VTypeTiers(const QVariant &v) { Record(QStringLiteral("VTypeTiers"), {v}); }

    bool Lit(const QVariant &a, const QVariant &b, const QVariant &c, const QVariant &d,
             const QVariant &e, const QVariant &f)
    {
        Record(QStringLiteral("Lit"), {a, b, c, d, e, f});
        return settings.refusedLine == 0 || e.toInt() != settings.refusedLine;
    }
    bool Ecrit()
    {
        Record(QStringLiteral("Ecrit"), {});
        return true;
    }
    bool LitFirst(const QVariant &a, const QVariant &b, const QVariant &c, const QVariant &d,
                  const QVariant &e)
    {
        Record(QStringLiteral("LitFirst"), {a, b, c, d, e});
        cursor_ = 0;
        return cursor_ < settings.dueDates.size();
    }
    bool LitSuivante(const QVariant &a, const QVariant &b, const QVariant &c, const QVariant &d,
                     const QVariant &e)
    {
        Record(QStringLiteral("LitSuivante"), {a, b, c, d, e});
        ++cursor_;
        return cursor_ < settings.dueDates.size();
    }
    QString vDateE()
    {
        Record(QStringLiteral("vDateE"), {});
        return current().date;
    }
    double vMtDev()
    {
        Record(QStringLiteral("vMtDev"), {});
        return current().amount;
    }
    QString vModeP()
    {
        Record(QStringLiteral("vModeP"), {});
        return current().mode;
    }
    bool vflRG()
    {
        Record(QStringLiteral("vflRG"), {});
        return current().retention;
    }
    qint32 VNumero()
    {
        Record(QStringLiteral("VNumero"), {});
        return qint32(cursor_ + 1);
    }

private:
    Settings::DueDate current() const
    {
        return cursor_ < settings.dueDates.size() ? settings.dueDates[cursor_]
                                                  : Settings::DueDate{};
    }
    qsizetype cursor_ = 0;
};

class ClsReg : public Recorder
{
    Q_OBJECT

public:
    ClsReg() : Recorder(QStringLiteral("Cls_Reg")) {}

public slots:
    void Exception(const QVariant &v) { Record(QStringLiteral("Exception"), {v}); }
    void vCode(const QVariant &v) { Record(QStringLiteral("vCode"), {v}); }
    void vCodeDev(const QVariant &v) { Record(QStringLiteral("vCodeDev"), {v}); }
    void vDateR(const QVariant &v) { Record(QStringLiteral("vDateR"), {v}); }
    void vDateE(const QVariant &v) { Record(QStringLiteral("vDateE"), {v}); }
    void vFlAvoir(const QVariant &v) { Record(QStringLiteral("vFlAvoir"), {v}); }
    void vFlAcompte(const QVariant &v) { Record(QStringLiteral("vFlAcompte"), {v}); }
    void vJournal(const QVariant &v) { Record(QStringLiteral("vJournal"), {v}); }
    void vLibelle(const QVariant &v) { Record(QStringLiteral("vLibelle"), {v}); }
    void vModeP(const QVariant &v) { Record(QStringLiteral("vModeP"), {v}); }
    void vMtDev(const QVariant &v) { Record(QStringLiteral("vMtDev"), {v}); }
    void vRefDoc(const QVariant &v) { Record(QStringLiteral("vRefDoc"), {v}); }
    void VTypeTiers(const QVariant &v) { Record(QStringLiteral("VTypeTiers"), {v}); }
    void vNumGest(const QVariant &v) { Record(QStringLiteral("vNumGest"), {v}); }
    void vCompte(const QVariant &v) { Record(QStringLiteral("vCompte"), {v}); }
    void VDomi(const QVariant &v) { Record(QStringLiteral("VDomi"), {v}); }

    void vRib(const QVariant &index, const QVariant &v)
    {
        Record(QStringLiteral("vRib"), {index, v});
    }
    bool Lit(const QVariant &a, const QVariant &b, const QVariant &c, const QVariant &d)
    {
        Record(QStringLiteral("Lit"), {a, b, c, d});
        return true;
    }
    bool Ecrit()
    {
        Record(QStringLiteral("Ecrit"), {});
        return true;
    }
};

class ClsProjet : public Recorder
{
    Q_OBJECT

public:
    ClsProjet() : Recorder(QStringLiteral("ClsProjet")) {}

public slots:
    void AppClient(const QVariant &v) { Record(QStringLiteral("AppClient"), {v}); }
    void AppClirorEreert(const QVariant &v) { Record(QStringLiteral("AppClirorEreert"), {v}); }
    void Utilisateur(const QVariant &v) { Record(QStringLiteral("Utilisateur"), {v}); }
    void UtilisateurMachine(const QVariant &v)
    {
        Record(QStringLiteral("UtilisateurMachine"), {v});
    }
    void MotdePasse(const QVariant &v) { Record(QStringLiteral("MotdePasse"), {v}); }
    void MultiDevise(const QVariant &v) { Record(QStringLiteral("MultiDevise"), {v}); }

    bool DossierOuvre(const QVariant &dossier, const QVariant &exclusif)
    {
        Record(QStringLiteral("DossierOuvre"), {dossier, exclusif});
        if (settings.refuseDossier) {
            dossier_.clear();
            return false;
        }
        dossier_ = dossier.toString();
        return true;
    }
    void DossierFerme()
    {
        Record(QStringLiteral("DossierFerme"), {});
        dossier_.clear();
    }
    QString Dossier()
    {
        Record(QStringLiteral("Dossier"), {});
        return dossier_;
    }
    QString MesErreur()
    {
        Record(QStringLiteral("MesErreur"), {});
        return settings.refuseDossier ? settings.refusal : QString();
    }
    bool EcheancesSuppr(const QVariant &a, const QVariant &b, const QVariant &c, const QVariant &d,
                        const QVariant &e)
    {
        Record(QStringLiteral("EcheancesSuppr"), {a, b, c, d, e});
        return !settings.failSuppr;
    }
    bool IsEcheancesModifiables(const QVariant &a, const QVariant &b, const QVariant &c,
                                const QVariant &d)
    {
        Record(QStringLiteral("IsEcheancesModifiables"), {a, b, c, d});
        return true;
    }
    QObject *Cls_Ech()
    {
        Record(QStringLiteral("Cls_Ech"), {});
        return &ech_;
    }
    QObject *Cls_Reg()
    {
        Record(QStringLiteral("Cls_Reg"), {});
        return &reg_;
    }

private:
    QString dossier_;
    ClsEch ech_;
    ClsReg reg_;
};

bool ReadArguments(const QStringList &args)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--log") && hasValue) {
            settings.log = args[++i];
        } else if (a == QLatin1String("--refuse-dossier") && hasValue) {
            settings.refuseDossier = true;
            settings.refusal = args[++i];
        } else if (a == QLatin1String("--hold") && i + 2 < args.size()) {
            settings.holdMember = args[++i];
            settings.holdLock = args[++i];
        } else if (a == QLatin1String("--quit-at") && hasValue) {
            settings.quitMember = args[++i];
        } else if (a == QLatin1String("--fail-suppr")) {
            settings.failSuppr = true;
        } else if (a == QLatin1String("--refuse-line") && hasValue) {
            settings.refusedLine = args[++i].toInt();
        } else if (a == QLatin1String("--due-dates") && hasValue) {
            for (const QString &item : args[++i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QStringList f = item.split(QLatin1Char(','));
                if (f.size() != 4)
                    return false;
                settings.dueDates.append({f[0], f[1].toDouble(), f[2], f[3] == QLatin1String("1")});
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!ReadArguments(app.arguments())) {
        std::fprintf(stderr, "fake_financial_module: wrong arguments\n");
        return 2;
    }
    automation::Host host(QStringLiteral("ORVLFINE.ClsProjet"),
                          [](QString &) { return std::make_unique<ClsProjet>(); });
    return testing_support::ServeUntilTheBusGoes(app, host);
}

#include "financial_module_stand_in.moc"
