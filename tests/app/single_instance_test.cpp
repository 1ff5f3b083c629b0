// Real brimcast processes: the second start hands over and exits; SIGINT
// and SIGHUP close the window as Exit does. The socket's folder and the peer
// at either end are trusted only when they belong to the user.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <csignal>
#include <unistd.h>

#include <future>

#include <QtCore>
#include <QtNetwork>
#include <QtTest>

#include "app/single_instance.h"
#include "kvx_read.h"
#include "qtprofile/ini_profile.h"

namespace {

const QString kProgram = QStringLiteral(BRIMCAST_BINARY_DIR "/src/app/brimcast");

std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartHandsOverAndExits();
    void multipleInstancesWhenAllowed();
    void untrustedFolderIsRefused();
    void peerOfAnotherUserGetsNothing();

private:
    QProcess* Start(const QStringList& args);
    bool WaitListening(QProcess* p);
    QString Socket() const { return dir_->path() + QStringLiteral("/run/brimcast.sock"); }
    QString AutoList() const { return dir_->path() + QStringLiteral("/data/Brimcast/brimcast.kvx"); }
    void Configure(bool multiple);

    std::unique_ptr<QTemporaryDir> dir_;
    QList<QProcess*> processes_;
};

void SingleInstanceTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(dir_->path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void SingleInstanceTest::cleanup()
{
    for (QProcess* p : processes_) {
        p->kill();
        p->waitForFinished(5000);
    }
    qDeleteAll(processes_);
    processes_.clear();
    dir_.reset();
}

void SingleInstanceTest::Configure(bool multiple)
{
    IniProfile profile(S(dir_->path()) + "/conf/Brimcast/Brimcast.conf");
    profile.WriteInt("settings", "Save Play List", 1);
    profile.WriteInt("settings", "Allow Multiple Instances", multiple ? 1 : 0);
    profile.WriteString("settings", "base dir", S(dir_->path()) + "/rec");
    profile.WriteInt("settings", "ScreenSave ", 0);
    QVERIFY(profile.Flush());
}

QProcess* SingleInstanceTest::Start(const QStringList& args)
{
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_->path() + QStringLiteral("/conf"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_->path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("HOME"), dir_->path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(kProgram, args);
    processes_.append(p);
    return p;
}

bool SingleInstanceTest::WaitListening(QProcess* p)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && p->state() != QProcess::NotRunning) {
        QLocalSocket s;
        s.connectToServer(Socket());
        if (s.waitForConnected(200)) {
            s.abort();
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

void SingleInstanceTest::secondStartHandsOverAndExits()
{
    Configure(false);
    // A socket file nobody listens on, as a killed instance leaves it, does
    // not block the start.
    const QByteArray path = Socket().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);

    QProcess* first = Start({"/Open", "mms://media.example/first.asf"});
    QVERIFY2(WaitListening(first), "the first instance never listened");
    QProcess* second = Start({"/Open", "mms://media.example/second.asf&&Second&&1"});
    QVERIFY(second->waitForFinished(15000) && second->exitCode() == 0);
    // Several addresses in the freedesktop form arrive in order.
    QProcess* third = Start({"mms://media.example/third.asf", "mms://media.example/fourth.asf"});
    QVERIFY(third->waitForFinished(15000) && third->exitCode() == 0);
    QCOMPARE(first->state(), QProcess::Running);

    // Ctrl+C in the terminal closes the window as Exit does: the list is written.
    ::kill(static_cast<pid_t>(first->processId()), SIGINT);
    QVERIFY(first->waitForFinished(15000));
    QVERIFY(first->exitStatus() == QProcess::NormalExit && first->exitCode() == 0);
    kvx::File file;
    QCOMPARE(KvxAddresses(AutoList(), &file),
             (QStringList{"mms://media.example/first.asf", "mms://media.example/second.asf",
                          "mms://media.example/third.asf", "mms://media.example/fourth.asf"}));
    QCOMPARE(QString::fromStdString(file.records[1].title), QStringLiteral("Second"));
    QVERIFY2(!QFile::exists(Socket()), "the socket file is removed at exit");
}

void SingleInstanceTest::multipleInstancesWhenAllowed()
{
    Configure(true);
    QProcess* first = Start({"mms://media.example/a.asf"});
    QVERIFY(WaitListening(first));
    QProcess* second = Start({"mms://media.example/b.asf"});
    QVERIFY(second->waitForStarted());
    QVERIFY2(!second->waitForFinished(2000), "the second instance should run its own window");
    // Its terminal closed: the hang-up saves as Exit does.
    ::kill(static_cast<pid_t>(second->processId()), SIGHUP);
    QVERIFY(second->waitForFinished(15000));
    QVERIFY(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0);
    QCOMPARE(KvxAddresses(AutoList()), QStringList{"mms://media.example/b.asf"});
}

QStringList SocketsUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat info {};
        if (::lstat(QFile::encodeName(it.next()), &info) == 0 && S_ISSOCK(info.st_mode))
            found.append(it.filePath());
    }
    return found;
}

// Without a runtime folder the socket lives in a folder of its own in the
// temp folder. A folder there that another user could have made or could
// enter (open to others, a link, not a folder) is never used: the instance
// runs on its own, without a socket.
void SingleInstanceTest::untrustedFolderIsRefused()
{
    const QString tmp = dir_->path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { oldTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp); });
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qunsetenv("XDG_RUNTIME_DIR");  // this test's processes set it themselves
    const QByteArray folder = QFile::encodeName(QStringLiteral("%1/brimcast-%2").arg(tmp).arg(::getuid()));
    const QByteArray elsewhere = QFile::encodeName(tmp + QStringLiteral("/elsewhere"));
    const std::pair<const char*, std::function<void()>> untrusted[] = {
        {"open to others", [&] { QVERIFY(::mkdir(folder, 0700) == 0 && ::chmod(folder, 0755) == 0); }},
        {"a link to a private folder",
         [&] { QVERIFY(::mkdir(elsewhere, 0700) == 0 && ::symlink(elsewhere, folder) == 0); }},
        {"a file", [&] { QFile(QFile::decodeName(folder)).open(QIODevice::WriteOnly); }},
    };
    const LaunchRequest request = ParseCommandLine({QStringLiteral("mms://media.example/a.asf")});
    for (const auto& [what, make] : untrusted) {
        make();
        {
            SingleInstance instance;
            QVERIFY2(instance.Start(request, true) == SingleInstance::Outcome::Failed && !instance.listening() &&
                         SocketsUnder(tmp).isEmpty(), what);
        }
        ::unlink(folder);
        ::rmdir(folder);
    }
    // Nothing there: the folder is made private and holds the socket.
    SingleInstance instance;
    QCOMPARE(instance.Start(request, true), SingleInstance::Outcome::Listening);
    QCOMPARE(SocketsUnder(tmp), QStringList{instance.socketPath()});
    QVERIFY(instance.socketPath().startsWith(QFile::decodeName(folder) + QLatin1Char('/')));
    struct stat info {};
    QVERIFY(::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0700u);

    // The same rules for a folder of another user, and for the runtime
    // folder, which is used only when it is the user's and closed to writers.
    const uid_t me = ::getuid();
    QString problem;
    QVERIFY(SingleInstance::SocketPathIn(QString(), tmp, me + 1, &problem).isEmpty());
    QVERIFY2(problem.contains(QLatin1String("another user")), qPrintable(problem));
    const QString run = dir_->path() + QStringLiteral("/run");
    QCOMPARE(SingleInstance::SocketPathIn(run, tmp, me, nullptr), run + QStringLiteral("/brimcast.sock"));
    QCOMPARE(SingleInstance::SocketPathIn(run, tmp, me + 1, nullptr), QString());
    QFile::setPermissions(run, QFile::permissions(run) | QFileDevice::WriteGroup);
    QCOMPARE(SingleInstance::SocketPathIn(run, tmp, me, nullptr), instance.socketPath());
}

// Nothing crosses the socket to or from a process of another user: a start
// sends no arguments (here a password) to a listener of another user, and an
// instance does not act on what another user's process sends. Both ends run
// as this user here; each is told to trust another uid instead.
void SingleInstanceTest::peerOfAnotherUserGetsNothing()
{
    using Outcome = SingleInstance::Outcome;
    const QString path = Socket();
    const uid_t me = ::getuid();
    const LaunchRequest request =
        ParseCommandLine({QStringLiteral("/Record"), QStringLiteral("mms://user:Secr3t@media.example/a.asf")});
    // A second start on a thread of its own: its waits are blocking.
    auto start = [&](uid_t trusted) {
        std::future<Outcome> outcome = std::async(std::launch::async, [&path, &request, trusted] {
            SingleInstance second(path, trusted);
            return second.Start(request, true);
        });
        const auto ready = [&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        (void)QTest::qWaitFor(ready, 15000);
        return outcome.get();
    };

    // A listener that takes whatever comes and says it took it.
    QLocalServer listener;
    QVERIFY(listener.listen(path));
    QByteArray received;
    connect(&listener, &QLocalServer::newConnection, &listener, [&] {
        QLocalSocket* s = listener.nextPendingConnection();
        connect(s, &QLocalSocket::readyRead, s, [&received, s] {
            received += s->readAll();
            s->write("1");
        });
    });
    QCOMPARE(start(me + 1), Outcome::Failed);
    QTest::qWait(100);
    QCOMPARE(received, QByteArray());
    QCOMPARE(start(me), Outcome::HandedOver);  // the same listener, trusted
    QVERIFY(!received.isEmpty());
    listener.close();

    SingleInstance first(path, me + 1);
    QCOMPARE(first.Start(request, false), Outcome::Listening);
    QSignalSpy handedOver(&first, &SingleInstance::handedOver);
    QVERIFY(start(me) != Outcome::HandedOver);
    QTest::qWait(100);
    QCOMPARE(handedOver.count(), 0);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
