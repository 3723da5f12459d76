#include "platform/automation/automation_client.h"
#include "platform/automation/automation_server.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"
#include "support/private_bus.h"
#include "support/raised_error.h"
#include "test_class.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

using automation::Host;
using automation::Object;
using runtime::Variant;
using testing_support::ClsEssai;
using testing_support::PrivateBus;
using testing_support::WaitUntil;

namespace
{

const QString kProgId = QStringLiteral("MIGRELTEST.ClsEssai");

/// A host serving the test class on a thread of its own, so that the test's blocking calls are
/// served while they wait.
class ServedHost
{
public:
    explicit ServedHost(PrivateBus &bus, Host::Factory factory = DefaultFactory())
        : host_(std::make_unique<Host>(kProgId, std::move(factory)))
    {
        host_->moveToThread(&thread_);
        QObject::connect(
            host_.get(), &Host::LastObjectReleased, host_.get(), [this] { ++lastReleased; },
            Qt::DirectConnection);
        QObject::connect(
            host_.get(), &Host::BusLost, host_.get(),
            [this] { aliveAtBusLost = ClsEssai::alive.load(); }, Qt::DirectConnection);
        thread_.start();
        started = host_->Start(bus.Connect(QStringLiteral("host")), &error);
    }
    ~ServedHost()
    {
        thread_.quit();
        thread_.wait();
        host_.reset();
    }

    static Host::Factory DefaultFactory()
    {
        return [](QString &) { return std::make_unique<ClsEssai>(); };
    }

    Host &host() { return *host_; }
    bool started = false;
    QString error;
    std::atomic<int> lastReleased = 0;
    /// Objects alive when BusLost came; -1 before.
    std::atomic<int> aliveAtBusLost = -1;

private:
    QThread thread_;
    std::unique_ptr<Host> host_;
};

using testing_support::RaisedNumber;

class AutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid());
        ClsEssai::alive = 0;
    }
    PrivateBus bus{{QStringLiteral(AUTOMATION_TEST_SERVER_DIR)}};
};

} // namespace

TEST_F(AutomationTest, CreatesCallsMembersAndReleases)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started) << served.error.toStdString();
    {
        auto a = Object::CreateObject(kProgId);
        auto b = Object::CreateObject(kProgId);
        EXPECT_NE(a->Path(), b->Path());
        EXPECT_EQ(ClsEssai::alive, 2);

        a->Let(QStringLiteral("Valeur"), Variant(QStringLiteral("42")));
        b->Let(QStringLiteral("Valeur"), Variant(qint32(7)));
        EXPECT_EQ(a->Get(QStringLiteral("LitValeur")), Variant(qint32(42)));
        EXPECT_EQ(b->Get(QStringLiteral("LitValeur")), Variant(qint32(7)));

        const Variant echo =
            a->Call(QStringLiteral("Echo"), {Variant(QStringLiteral("été")), Variant(qint16(-3)),
                                             Variant(qint32(70000)), Variant(2.5), Variant(true)});
        EXPECT_EQ(runtime::CStr(echo), QStringLiteral("été|-3|70000|2.5|Vrai"));

        auto sous = a->Member(QStringLiteral("Sous"));
        EXPECT_EQ(sous->Path(), a->Path() + QStringLiteral("/Sous"));
        sous->Let(QStringLiteral("Texte"), Variant(QStringLiteral("x")));
        EXPECT_EQ(sous->Get(QStringLiteral("LitTexte")), Variant(QStringLiteral("x")));

        // Introspection lists the members with their signatures, for gdbus and busctl.
        const QDBusMessage xml = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kProgId, a->Path(),
                                           QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                           QStringLiteral("Introspect")),
            QDBus::Block);
        ASSERT_EQ(xml.type(), QDBusMessage::ReplyMessage);
        const QString text = xml.arguments().constFirst().toString();
        EXPECT_TRUE(text.contains(QStringLiteral("<node>")));
        EXPECT_TRUE(text.contains(
            QStringLiteral("<method name=\"Valeur\">\n      <arg name=\"a1\" type=\"s\" "
                           "direction=\"in\"/>")));
        EXPECT_TRUE(text.contains(QStringLiteral("<method name=\"Release\">")));

        EXPECT_EQ(RaisedNumber([&] { a->Call(QStringLiteral("Absent")); }), 438);
        EXPECT_EQ(RaisedNumber([&] { a->Call(QStringLiteral("LitValeur"), {Variant(1)}); }),
                  runtime::err::WrongNumberOfArguments);
    }
    EXPECT_TRUE(WaitUntil([&] { return served.host().ObjectCount() == 0; }));
    EXPECT_EQ(ClsEssai::alive, 0);
    EXPECT_EQ(served.lastReleased, 0); // not in automation mode
}

TEST_F(AutomationTest, FailedConversionAnswersTheErrorAndStoresNothing)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    auto a = Object::CreateObject(kProgId);
    a->Let(QStringLiteral("Valeur"), Variant(QStringLiteral("5")));
    try {
        a->Let(QStringLiteral("Valeur"), Variant(QStringLiteral("abc")));
        FAIL() << "the conversion did not fail";
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), runtime::err::TypeMismatch);
        EXPECT_EQ(e.description(), runtime::ErrorDescription(runtime::err::TypeMismatch));
    }
    EXPECT_EQ(a->Get(QStringLiteral("LitValeur")), Variant(qint32(5)));
}

TEST_F(AutomationTest, ArgumentsAreConvertedAsTheLanguageConvertsThem)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    auto a = Object::CreateObject(kProgId);
    // Echo(s As String, n As Integer, i As Long, d As Double, b As Boolean), one argument sent
    // as another type each time; the others keep these values.
    const std::vector<Variant> base = {Variant(QStringLiteral("a")), Variant(qint16(1)),
                                       Variant(qint32(1)), Variant(1.0), Variant(false)};
    struct Case {
        size_t argument;
        Variant sent;
        const char *echo; // nullptr: the call fails with `error`
        int error;
    };
    const Case cases[] = {
        {0, Variant(true), "Vrai|1|1|1|Faux", 0},
        {0, Variant(12.5), "12,5|1|1|1|Faux", 0},
        {1, Variant(qint32(70000)), nullptr, runtime::err::Overflow},
        {1, Variant(qint32(-32768)), "a|-32768|1|1|Faux", 0},
        {1, Variant(2.5), "a|2|1|1|Faux", 0},
        {1, Variant(QStringLiteral("12")), "a|12|1|1|Faux", 0},
        {1, Variant(QStringLiteral("x")), nullptr, runtime::err::TypeMismatch},
        {2, Variant(3e9), nullptr, runtime::err::Overflow},
        {3, Variant(QStringLiteral("12,5")), "a|1|1|12.5|Faux", 0},
        {3, Variant(QStringLiteral("1.5")), nullptr, runtime::err::TypeMismatch},
        // A NaN or an infinity is no number of the language, whatever the parameter.
        {3, Variant(std::nan("")), nullptr, runtime::err::Overflow},
        {3, Variant(HUGE_VAL), nullptr, runtime::err::Overflow},
        {3, Variant(-HUGE_VAL), nullptr, runtime::err::Overflow},
        {3, Variant(-HUGE_VALF), nullptr, runtime::err::Overflow},
        {0, Variant(std::nan("")), nullptr, runtime::err::Overflow},
        {4, Variant(HUGE_VAL), nullptr, runtime::err::Overflow},
        {4, Variant(QStringLiteral("Vrai")), "a|1|1|1|Vrai", 0},
        {4, Variant(QStringLiteral("faux")), "a|1|1|1|Faux", 0},
        {4, Variant(QStringLiteral("True")), "a|1|1|1|Vrai", 0},
        {4, Variant(QStringLiteral("0")), "a|1|1|1|Faux", 0},
        {4, Variant(QStringLiteral("-1")), "a|1|1|1|Vrai", 0},
        {4, Variant(qint32(65536)), "a|1|1|1|Vrai", 0},
        {4, Variant(QStringLiteral("abc")), nullptr, runtime::err::TypeMismatch},
        {4, Variant(QStringLiteral("")), nullptr, runtime::err::TypeMismatch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(runtime::CStr(c.sent).toStdString() + " as argument " +
                     std::to_string(c.argument + 1));
        std::vector<Variant> args = base;
        args[c.argument] = c.sent;
        if (c.echo) {
            EXPECT_EQ(runtime::CStr(a->Call(QStringLiteral("Echo"), args)),
                      QString::fromUtf8(c.echo));
            continue;
        }
        try {
            a->Call(QStringLiteral("Echo"), args);
            ADD_FAILURE() << "the call did not fail";
        } catch (const runtime::Error &e) {
            EXPECT_EQ(e.number(), c.error);
            EXPECT_EQ(e.description(), runtime::ErrorDescription(c.error));
        }
    }
}

TEST_F(AutomationTest, AVariantInsideAVariantIsConvertedAsTheValueItHolds)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    auto a = Object::CreateObject(kProgId);
    // The value wrapped in `levels` D-Bus variants (1 is what the client sends).
    const auto wrapped = [](QVariant value, int levels) {
        for (int k = 0; k < levels; ++k)
            value = QVariant::fromValue(QDBusVariant(value));
        return value;
    };
    const QString overflow = QStringLiteral("Erreur 6 : Dépassement de capacité");
    // Echo(s As String, n As Integer, i As Long, d As Double, b As Boolean).
    struct Case {
        int argument;
        QVariant sent;
        const char *echo; // nullptr: refused with error 6
    };
    const Case cases[] = {
        {0, std::nan(""), nullptr},
        {0, HUGE_VAL, nullptr},
        {0, -HUGE_VAL, nullptr},
        {4, std::nan(""), nullptr},
        {4, HUGE_VAL, nullptr},
        {4, -HUGE_VAL, nullptr},
        {3, std::nan(""), nullptr},
        {3, HUGE_VAL, nullptr},
        {3, -HUGE_VAL, nullptr},
        {1, HUGE_VAL, nullptr},
        {2, -HUGE_VAL, nullptr},
        // A value the parameter can take arrives as it was sent, however deep.
        {0, 12.5, "12,5|1|1|1|Faux"},
        {3, QStringLiteral("12,5"), "a|1|1|12.5|Faux"},
        {4, QStringLiteral("Vrai"), "a|1|1|1|Vrai"},
        {1, int(-7), "a|-7|1|1|Faux"},
    };
    for (const Case &c : cases) {
        for (int levels : {1, 2, 3, 6}) {
            SCOPED_TRACE(c.sent.toString().toStdString() + " as argument " +
                         std::to_string(c.argument + 1) + " in " + std::to_string(levels) +
                         " variants");
            const QVariant base[] = {QStringLiteral("a"), QVariant::fromValue(short(1)), int(1),
                                     1.0, false};
            QDBusMessage call =
                QDBusMessage::createMethodCall(kProgId, a->Path(), kProgId, QStringLiteral("Echo"));
            for (int k = 0; k < 5; ++k)
                call << wrapped(k == c.argument ? c.sent : base[k], k == c.argument ? levels : 1);
            const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block);
            if (c.echo) {
                ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                    << reply.errorMessage().toStdString();
                EXPECT_EQ(reply.arguments().value(0).toString().toStdString(), c.echo);
            } else {
                EXPECT_EQ(reply.errorName().toStdString(), "Migrel.Automation.RuntimeError")
                    << reply.arguments().value(0).toString().toStdString();
                EXPECT_EQ(reply.errorMessage(), overflow);
            }
        }
    }
    // A write-only property stores nothing from a wrapped infinity either.
    a->Let(QStringLiteral("Valeur"), Variant(QStringLiteral("5")));
    QDBusMessage let =
        QDBusMessage::createMethodCall(kProgId, a->Path(), kProgId, QStringLiteral("Valeur"));
    let << wrapped(HUGE_VAL, 3);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(let, QDBus::Block);
    EXPECT_EQ(reply.errorMessage(), overflow);
    EXPECT_EQ(a->Get(QStringLiteral("LitValeur")), Variant(qint32(5)));
}

TEST_F(AutomationTest, AMemberIsFoundByItsNameAsSpelledAndByItsNumberOfArguments)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    auto a = Object::CreateObject(kProgId);
    const auto sous = a->Member(QStringLiteral("Sous"));
    const QString wrongCount = QStringLiteral("Migrel.Automation.RuntimeError");
    const QString unknown = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
    const QString count450 = QStringLiteral("Erreur 450 : Nombre d'arguments incorrect ou "
                                            "affectation de propriété incorrecte (%1)");
    const QString none438 = QStringLiteral("Propriété ou méthode non gérée par cet objet");
    struct Case {
        QString path;
        QString member;
        int arguments;
        QString errorName;
        QString text;
    };
    const Case cases[] = {
        {a->Path(), "Valeur", 0, wrongCount, count450.arg("Valeur attend 1 argument")},
        {a->Path(), "Valeur", 2, wrongCount, count450.arg("Valeur attend 1 argument")},
        {a->Path(), "LitValeur", 1, wrongCount, count450.arg("LitValeur n'attend aucun argument")},
        {a->Path(), "Echo", 2, wrongCount, count450.arg("Echo attend 5 arguments")},
        {a->Path(), "Release", 1, wrongCount, count450.arg("Release n'attend aucun argument")},
        {"/", "CreateObject", 1, wrongCount, count450.arg("CreateObject n'attend aucun argument")},
        {a->Path(), "valeur", 1, unknown,
         none438 + " (les noms distinguent les majuscules : Valeur)"},
        {a->Path(), "LITVALEUR", 0, unknown,
         none438 + " (les noms distinguent les majuscules : LitValeur)"},
        {a->Path(), "Absent", 0, unknown, none438},
        {sous->Path(), "texte", 1, unknown,
         none438 + " (les noms distinguent les majuscules : Texte)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member.toStdString() + " with " + std::to_string(c.arguments));
        QDBusMessage call = QDBusMessage::createMethodCall(kProgId, c.path, kProgId, c.member);
        for (int k = 0; k < c.arguments; ++k)
            call << QStringLiteral("1");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block);
        EXPECT_EQ(reply.errorName(), c.errorName);
        EXPECT_EQ(reply.errorMessage(), c.text);
    }
    // Nothing was released or stored, and the client reads the number back.
    EXPECT_EQ(served.host().ObjectCount(), 1);
    EXPECT_EQ(a->Get(QStringLiteral("LitValeur")), Variant(qint32(0)));
    try {
        a->Call(QStringLiteral("Valeur"));
        ADD_FAILURE() << "the call did not fail";
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), runtime::err::WrongNumberOfArguments);
        EXPECT_EQ(e.description(),
                  runtime::ErrorDescription(450) + QStringLiteral(" (Valeur attend 1 argument)"));
    }
}

TEST_F(AutomationTest, AnObjectAnswersOnlyItsCreator)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    auto a = Object::CreateObject(kProgId);
    const QDBusConnection other = bus.Connect(QStringLiteral("other"));
    for (const QString &member : {QStringLiteral("LitValeur"), QStringLiteral("Release")}) {
        const QDBusMessage reply = other.call(
            QDBusMessage::createMethodCall(kProgId, a->Path(), kProgId, member), QDBus::Block);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QLatin1String(automation::errors::AccessDenied));
    }
    const QDBusMessage sub =
        other.call(QDBusMessage::createMethodCall(kProgId, a->Path() + QStringLiteral("/Sous"),
                                                  kProgId, QStringLiteral("LitTexte")),
                   QDBus::Block);
    EXPECT_EQ(sub.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(served.host().ObjectCount(), 1);
}

TEST_F(AutomationTest, AClientLeavingTheBusReleasesItsObjects)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    served.host().SetAutomationMode(true);
    auto mine = Object::CreateObject(kProgId);
    // Two clients that create an object each and end without releasing it.
    for (int i = 0; i < 2; ++i) {
        QProcess client;
        client.start(QStringLiteral("dbus-send"),
                     {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                      QStringLiteral("--dest=") + kProgId, QStringLiteral("/"),
                      kProgId + QStringLiteral(".CreateObject")});
        ASSERT_TRUE(client.waitForFinished(10000));
        EXPECT_TRUE(client.readAllStandardOutput().contains("object path"));
    }
    EXPECT_TRUE(WaitUntil([&] { return served.host().ObjectCount() == 1; }));
    EXPECT_EQ(ClsEssai::alive, 1);
    EXPECT_EQ(served.lastReleased, 0);
    EXPECT_EQ(mine->Get(QStringLiteral("LitValeur")), Variant(qint32(0)));
}

TEST_F(AutomationTest, AutomationModeSignalsTheLastRelease)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    served.host().SetAutomationMode(true);
    auto a = Object::CreateObject(kProgId);
    auto b = Object::CreateObject(kProgId);
    a.reset();
    EXPECT_TRUE(WaitUntil([&] { return served.host().ObjectCount() == 1; }));
    EXPECT_EQ(served.lastReleased, 0);
    b.reset();
    EXPECT_TRUE(WaitUntil([&] { return served.lastReleased == 1; }));
}

TEST_F(AutomationTest, AHostThatLosesItsBusReleasesEveryObjectThenSaysSo)
{
    ServedHost served(bus);
    ASSERT_TRUE(served.started);
    auto a = Object::CreateObject(kProgId, bus.Connect(QStringLiteral("a")));
    auto b = Object::CreateObject(kProgId, bus.Connect(QStringLiteral("b")));
    ASSERT_EQ(ClsEssai::alive, 2);

    bus.Kill();
    ASSERT_TRUE(WaitUntil([&] { return served.aliveAtBusLost >= 0; }, 10000));
    EXPECT_EQ(served.aliveAtBusLost, 0) << "signalled before every object was released";
    EXPECT_EQ(served.host().ObjectCount(), 0);
    EXPECT_EQ(served.lastReleased, 0) << "not in automation mode";
}

TEST_F(AutomationTest, ASecondInstanceIsRefused)
{
    ServedHost first(bus);
    ASSERT_TRUE(first.started);
    Host second(kProgId, ServedHost::DefaultFactory());
    QString error;
    EXPECT_FALSE(second.Start(bus.Connect(QStringLiteral("second")), &error));
    EXPECT_FALSE(error.isEmpty());
    // The first still serves.
    EXPECT_NO_THROW(Object::CreateObject(kProgId));
}

TEST_F(AutomationTest, AFailedCreationAnswersItsTextAndLeavesNoObject)
{
    ServedHost served(bus, [](QString &error) -> std::unique_ptr<QObject> {
        auto half = std::make_unique<ClsEssai>();
        error = QStringLiteral("Erreur sur initialisation des taches (InitTache)");
        return nullptr;
    });
    ASSERT_TRUE(served.started);
    try {
        Object::CreateObject(kProgId);
        FAIL() << "the creation did not fail";
    } catch (const runtime::Error &e) {
        EXPECT_EQ(e.number(), 429);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Erreur sur initialisation des taches (InitTache)"));
    }
    EXPECT_EQ(served.host().ObjectCount(), 0);
    EXPECT_EQ(ClsEssai::alive, 0);
}

TEST_F(AutomationTest, NoServerGivesTheCreationError)
{
    EXPECT_EQ(RaisedNumber([] { Object::CreateObject(QStringLiteral("ABSENT.ClsProjet")); }), 429);
}

TEST_F(AutomationTest, TheActivationFileStartsTheProgramWhichEndsAfterItsLastObject)
{
    const QDBusConnection watch = bus.Connect(QStringLiteral("watch"));
    ASSERT_FALSE(PrivateBus::WaitForName(watch, kProgId, true, 0));
    {
        auto a = Object::CreateObject(kProgId);
        a->Let(QStringLiteral("Valeur"), Variant(QStringLiteral("12")));
        EXPECT_EQ(a->Get(QStringLiteral("LitValeur")), Variant(qint32(12)));
        EXPECT_EQ(ClsEssai::alive, 0); // served by the started program
        EXPECT_TRUE(PrivateBus::WaitForName(watch, kProgId, true));
    }
    EXPECT_TRUE(PrivateBus::WaitForName(watch, kProgId, false));
}
