// migrel-help: the converter's help viewer. Usage: migrel-help [help folder] [topic]
// Shows "<topic>.html" of the help folder, or its "index.html" for topic 0 or a topic it lacks.
// One viewer runs per user: a second start hands its request to the first and ends, so that
// pressing F1 again turns the open help window to the new topic instead of opening another.

#include "framework/windows/help_viewer/help_pages.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace
{

constexpr int ConnectTimeoutMs = 1000;

QString serverName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    return QStringLiteral("migrel-help-") + user;
}

struct Request {
    QString folder;
    int context = 0;
};

Request requestFrom(const QStringList &args)
{
    Request r;
    r.folder = args.size() > 1
                   ? args.at(1)
                   : QCoreApplication::applicationDirPath() + QStringLiteral("/Convertisseur/");
    r.context = args.size() > 2 ? args.at(2).toInt() : 0;
    return r;
}

class HelpWindow final : public QWidget
{
public:
    HelpWindow()
    {
        setWindowTitle(QStringLiteral("Aide du Convertisseur"));
        resize(720, 560);
        auto *layout = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        auto *home = new QPushButton(QStringLiteral("&Sommaire"), this);
        auto *back = new QPushButton(QStringLiteral("&Précédent"), this);
        auto *forward = new QPushButton(QStringLiteral("S&uivant"), this);
        bar->addWidget(home);
        bar->addWidget(back);
        bar->addWidget(forward);
        bar->addStretch();
        layout->addLayout(bar);
        missing_ = new QLabel(this);
        missing_->setWordWrap(true);
        missing_->setStyleSheet(
            QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #d8b84a; "
                           "padding: 6px; }"));
        missing_->hide();
        layout->addWidget(missing_);
        browser_ = new QTextBrowser(this);
        browser_->setOpenExternalLinks(true);
        layout->addWidget(browser_, 1);

        back->setEnabled(false);
        forward->setEnabled(false);
        connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
        connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
        connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
        connect(home, &QPushButton::clicked, this, [this] { Show({folder_, 0}); });
        // Following a link leaves the topic that was missing behind.
        connect(browser_, &QTextBrowser::anchorClicked, missing_, &QWidget::hide);
    }

    void Show(const Request &request)
    {
        folder_ = request.folder;
        const help_viewer::HelpPage page = help_viewer::FindHelpPage(folder_, request.context);
        missing_->setText(page.missing);
        missing_->setVisible(!page.missing.isEmpty());
        if (page.file.isEmpty()) {
            browser_->clear();
            browser_->setSearchPaths({});
        } else {
            browser_->setSearchPaths({folder_});
            browser_->setSource(QUrl::fromLocalFile(page.file));
        }
        show();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }

private:
    QString folder_;
    QLabel *missing_;
    QTextBrowser *browser_;
};

// Hands the request to a viewer already running; false when none answers.
bool handOver(const Request &request)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(
        (request.folder + QLatin1Char('\n') + QString::number(request.context) + QLatin1Char('\n'))
            .toUtf8());
    socket.flush();
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Request request = requestFrom(QCoreApplication::arguments());
    if (handOver(request))
        return 0;

    HelpWindow window;
    QLocalServer server;
    QLocalServer::removeServer(serverName()); // left by a viewer that died
    server.listen(serverName());
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &window] {
        while (QLocalSocket *client = server.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, &window] {
                // The request is two lines; they may come in more than one packet.
                if (client->peek(client->bytesAvailable()).count('\n') < 2)
                    return;
                const QString folder = QString::fromUtf8(client->readLine()).trimmed();
                const int context = QString::fromUtf8(client->readLine()).trimmed().toInt();
                window.Show({folder, context});
            });
        }
    });
    window.Show(request);
    return QApplication::exec();
}
