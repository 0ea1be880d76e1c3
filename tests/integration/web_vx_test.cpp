// `vx update`, `vx ls` and `vx run` of the web components, run as the built binary
// against nginx and pyftpdlib started here on 127.0.0.1, and FTP URLs against vsftpd with
// a local user who is not chrooted: paths are relative to the login directory (the
// user's home), "//" makes them absolute, and no message shows a password.
#include "support/peer_servers.h"
#include "support/vx_process.h"
#include "support/test_files.h"

#include <vedidoredo/vxiupdate.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct VxRun {
    int Status = -1;
    QString Out, Err;
};

VxRun Vx(const QStringList& Args)
{
    const vxtest::VxResult R = vxtest::RunVxBinary(Args);
    return {R.Status, QString::fromUtf8(R.Out), QString::fromUtf8(R.Err)};
}

class WebVx : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Root = new QTemporaryDir;
        Nginx = new vxtest::TNginxPeer;
        Ftp = new vxtest::TFtpPeer;
        Content = QByteArray(70000, 'v');
        WriteTree(Root->filePath(QStringLiteral("www/file.bin")), Content);
        WriteTree(Root->filePath(QStringLiteral("ftp/pub/file.bin")), Content);
        WriteTree(Root->filePath(QStringLiteral("ftp/pub/sub/deep.txt")), "deep");
        WriteTree(Root->filePath(QStringLiteral("ftp/top.txt")), "top");
        if (!Nginx->Start(Root->filePath(QStringLiteral("www"))))
            StartError = Nginx->Error;
        else if (!Ftp->Start(Root->filePath(QStringLiteral("ftp"))))
            StartError = Ftp->Error;
    }
    static void TearDownTestSuite()
    {
        delete Ftp;
        delete Nginx;
        delete Root;
        Ftp = nullptr;
        Nginx = nullptr;
        Root = nullptr;
    }
    void SetUp() override
    {
        if (!StartError.isEmpty())
            GTEST_FAIL() << StartError.toStdString();
        LocalFile = Local.filePath(QStringLiteral("file.bin"));
    }
    QString FtpUrl(const QString& Path) const
    {
        return QStringLiteral("ftp://user:secret@127.0.0.1:%1%2").arg(Ftp->Port).arg(Path);
    }

    static QTemporaryDir* Root;
    static vxtest::TNginxPeer* Nginx;
    static vxtest::TFtpPeer* Ftp;
    static QString StartError;
    static QByteArray Content;
    QTemporaryDir Local;
    QString LocalFile;
};

QTemporaryDir* WebVx::Root = nullptr;
vxtest::TNginxPeer* WebVx::Nginx = nullptr;
vxtest::TFtpPeer* WebVx::Ftp = nullptr;
QString WebVx::StartError;
QByteArray WebVx::Content;

}  // namespace

TEST_F(WebVx, UpdateOverEveryService)
{
    const QStringList Sources = {
        QStringLiteral("http://127.0.0.1:%1/file.bin").arg(Nginx->HttpPort),
        QStringLiteral("https://127.0.0.1:%1/file.bin").arg(Nginx->HttpsPort),
        FtpUrl(QStringLiteral("/pub/file.bin")),
        Root->filePath(QStringLiteral("www/file.bin")),
    };
    for (const QString& Source : Sources) {
        QFile::remove(LocalFile);
        const QStringList Args = {QStringLiteral("update"), Source, LocalFile, QStringLiteral("--cacert"), Nginx->CaFile};
        VxRun R = Vx(Args);
        EXPECT_EQ(R.Status, 0) << Source.toStdString() << ": " << R.Err.toStdString();
        EXPECT_EQ(R.Out, LocalFile + QStringLiteral(": downloaded 70000 bytes\n"));
        EXPECT_EQ(ReadFile(LocalFile), Content);
        R = Vx(Args);
        EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
        EXPECT_EQ(R.Out, LocalFile + QStringLiteral(": up to date\n"));
    }
}

TEST_F(WebVx, UpdateReportsMissingFilesRefusalsAndUsage)
{
    ASSERT_TRUE(WriteTree(LocalFile, "mine"));
    VxRun R = Vx({QStringLiteral("update"), QStringLiteral("http://127.0.0.1:%1/none").arg(Nginx->HttpPort), LocalFile});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Err.contains(QStringLiteral("not found"))) << R.Err.toStdString();
    // No CA given: the certificate is not trusted.
    R = Vx({QStringLiteral("update"), QStringLiteral("https://127.0.0.1:%1/file.bin").arg(Nginx->HttpsPort), LocalFile});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Err.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << R.Err.toStdString();
    R = Vx({QStringLiteral("update"), FtpUrl(QStringLiteral("/pub/file.bin")).replace(QStringLiteral("secret"), QStringLiteral("bad")),
            LocalFile});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(ReadFile(LocalFile), QByteArray("mine"));

    for (const QStringList& Bad : {QStringList{QStringLiteral("update")},
                                   QStringList{QStringLiteral("update"), QStringLiteral("http://x/")},
                                   QStringList{QStringLiteral("update"), QStringLiteral("gopher://x/y"), LocalFile},
                                   QStringList{QStringLiteral("update"), QStringLiteral("http://x/"), LocalFile,
                                               QStringLiteral("--bogus")}}) {
        R = Vx(Bad);
        EXPECT_EQ(R.Status, 64) << Bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(R.Err.isEmpty());
    }
}

TEST_F(WebVx, LsListsFtpAndLocalTrees)
{
    VxRun R = Vx({QStringLiteral("ls"), FtpUrl(QStringLiteral("/pub")), QStringLiteral("-r")});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    QStringList Lines = R.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    Lines.sort();
    EXPECT_EQ(Lines, QStringList({"/pub/file.bin", "/pub/sub", "/pub/sub/deep.txt"}));

    R = Vx({QStringLiteral("ls"), FtpUrl(QString()), QStringLiteral("--mask"), QStringLiteral("*.txt")});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out, QStringLiteral("top.txt\n"));

    const QString Dir = Root->filePath(QStringLiteral("ftp"));
    R = Vx({QStringLiteral("ls"), Dir, QStringLiteral("-r"), QStringLiteral("--mask"), QStringLiteral("*.txt")});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out, Dir + QStringLiteral("/top.txt\n"));

    R = Vx({QStringLiteral("ls"), Dir + QStringLiteral("/none")});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Out.isEmpty());
}

TEST_F(WebVx, RunDrivesTheComponentsByProperty)
{
    VxRun R = Vx({QStringLiteral("run"), QStringLiteral("TVxWebUpdater"), QStringLiteral("Host=127.0.0.1"),
                  QStringLiteral("Port=%1").arg(Nginx->HttpPort), QStringLiteral("RemoteFileName=/file.bin"),
                  QStringLiteral("LocalFileName=") + LocalFile, QStringLiteral("--json")});
    ASSERT_EQ(R.Status, 0) << R.Err.toStdString();
    const QJsonObject J = QJsonDocument::fromJson(R.Out.toUtf8()).object();
    EXPECT_EQ(J.value(QStringLiteral("Result")).toBool(), true);
    EXPECT_EQ(J.value(QStringLiteral("Status")).toString(), QStringLiteral("isFinished"));
    EXPECT_EQ(J.value(QStringLiteral("Action")).toString(), QStringLiteral("iaDisconnected"));
    EXPECT_EQ(J.value(QStringLiteral("RemoteFileSize")).toInt(), 70000);
    EXPECT_EQ(ReadFile(LocalFile), Content);

    R = Vx({QStringLiteral("run"), QStringLiteral("TVxRemoteFiles"), QStringLiteral("Service=isFTP"),
            QStringLiteral("Host=127.0.0.1"), QStringLiteral("Port=%1").arg(Ftp->Port), QStringLiteral("User=user"),
            QStringLiteral("Password=secret"), QStringLiteral("Directory=/pub"), QStringLiteral("--json")});
    ASSERT_EQ(R.Status, 0) << R.Err.toStdString();
    QStringList Lines;
    for (const auto& V : QJsonDocument::fromJson(R.Out.toUtf8()).object().value(QStringLiteral("FileList")).toArray())
        Lines << V.toString();
    Lines.sort();
    EXPECT_EQ(Lines, QStringList({"/pub/file.bin", "/pub/sub"}));

    // A run that fails ends with status 1.
    R = Vx({QStringLiteral("run"), QStringLiteral("TVxWebUpdater"), QStringLiteral("Host=127.0.0.1"),
            QStringLiteral("Port=%1").arg(vxtest::FreeLocalPort()), QStringLiteral("RemoteFileName=/f"),
            QStringLiteral("LocalFileName=") + LocalFile});
    EXPECT_EQ(R.Status, 1);
}

TEST_F(WebVx, MessagesNameTheRealCause)
{
    // A missing FTP directory, once.
    VxRun R = Vx({QStringLiteral("ls"), FtpUrl(QStringLiteral("/nowhere"))});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err.count(QStringLiteral("550")), 1) << R.Err.toStdString();
    // A URL holding a space is encoded, and found; an FTP URL without a user is
    // anonymous.
    ASSERT_TRUE(WriteTree(Root->filePath(QStringLiteral("www/with space.txt")), "spaced"));
    const QString Anonymous = QStringLiteral("ftp://127.0.0.1:%1/top.txt").arg(Ftp->Port);
    for (const QString& Url : {QStringLiteral("http://127.0.0.1:%1/with space.txt").arg(Nginx->HttpPort), Anonymous}) {
        QFile::remove(LocalFile);
        R = Vx({QStringLiteral("update"), Url, LocalFile});
        EXPECT_EQ(R.Status, 0) << Url.toStdString() << ": " << R.Err.toStdString();
        EXPECT_EQ(ReadFile(LocalFile), QByteArray(Url == Anonymous ? "top" : "spaced"));
    }
    // A full disk says so; a small file system of its own needs root.
    QTemporaryDir Small;
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", Small.path()}) != 0)
        GTEST_SKIP() << "no tmpfs to fill";
    R = Vx({QStringLiteral("update"), QStringLiteral("http://127.0.0.1:%1/file.bin").arg(Nginx->HttpPort),
            Small.filePath(QStringLiteral("file.bin"))});
    QProcess::execute(QStringLiteral("umount"), {Small.path()});
    EXPECT_EQ(R.Status, 2);
    EXPECT_TRUE(R.Err.contains(QStringLiteral("No space left on device"))) << R.Err.toStdString();
}

namespace {

QStringList SortedLines(const QString& Text)
{
    QStringList L = Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    L.sort();
    return L;
}

class WebVsftpd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Peer = new vxtest::TVsftpdPeer;
        if (!Peer->Start(QStringLiteral("Pw-4-ftp"))) {
            StartError = Peer->Error;
            return;
        }
        WriteTree(Peer->Home + QStringLiteral("/pub/f.txt"), "file in pub");
        WriteTree(Peer->Home + QStringLiteral("/pub/sub/deep.txt"), "deep");
        WriteTree(Peer->Home + QStringLiteral("/top.txt"), "top");
    }
    static void TearDownTestSuite()
    {
        delete Peer;
        Peer = nullptr;
    }
    void SetUp() override
    {
        if (Peer->NotRoot)
            GTEST_SKIP() << StartError.toStdString();
        if (!StartError.isEmpty())
            GTEST_FAIL() << StartError.toStdString();
    }
    static QString Url(const QString& Path, const QString& Password = QStringLiteral("Pw-4-ftp"))
    {
        return QStringLiteral("ftp://%1:%2@127.0.0.1:%3%4").arg(Peer->User, Password).arg(Peer->Port).arg(Path);
    }

    static vxtest::TVsftpdPeer* Peer;
    static QString StartError;
    QTemporaryDir Local;
};

vxtest::TVsftpdPeer* WebVsftpd::Peer = nullptr;
QString WebVsftpd::StartError;

}  // namespace

TEST_F(WebVsftpd, PathsAreRelativeToTheLoginDirectoryUnlessDoublySlashed)
{
    const QString Out = Local.filePath(QStringLiteral("f.txt"));
    for (const QString& Path : {QStringLiteral("/pub/f.txt"), QStringLiteral("/") + Peer->Home + QStringLiteral("/pub/f.txt"),
                                QStringLiteral("/%2F") + Peer->Home.mid(1) + QStringLiteral("/pub/f.txt")}) {
        QFile::remove(Out);
        const VxRun R = Vx({QStringLiteral("update"), Url(Path), Out});
        EXPECT_EQ(R.Status, 0) << Path.toStdString() << ": " << R.Err.toStdString();
        EXPECT_EQ(ReadFile(Out), QByteArray("file in pub")) << Path.toStdString();
    }

    // The login directory itself lists with bare names; a directory below it with the
    // path the server knows, one slash each.
    VxRun R = Vx({QStringLiteral("ls"), Url(QStringLiteral("/"))});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    EXPECT_EQ(SortedLines(R.Out), QStringList({"pub", "top.txt"}));
    R = Vx({QStringLiteral("ls"), Url(QStringLiteral("/pub")), QStringLiteral("-r")});
    EXPECT_EQ(R.Status, 0) << R.Err.toStdString();
    const QString P = Peer->Home + QStringLiteral("/pub/");
    EXPECT_EQ(SortedLines(R.Out), QStringList({P + "f.txt", P + "sub", P + "sub/deep.txt"}));
    R = Vx({QStringLiteral("ls"), Url(QStringLiteral("/") + Peer->Home + QStringLiteral("/pub"))});
    EXPECT_EQ(SortedLines(R.Out), QStringList({P + "f.txt", P + "sub"}));
}

TEST_F(WebVsftpd, RefusedLoginFailsNamingTheUserAndNoMessageShowsThePassword)
{
    TVxWebUpdater U;
    U.SetService(isFTP);
    U.SetHost(QStringLiteral("127.0.0.1"));
    U.SetPort(Peer->Port);
    U.SetUser(Peer->User);
    U.SetPassword(QStringLiteral("Wrong-pw"));
    U.SetRemoteFileName(QStringLiteral("top.txt"));
    U.SetLocalFileName(Local.filePath(QStringLiteral("top.txt")));
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_TRUE(U.LastError().contains(QLatin1Char('"') + Peer->User + QLatin1Char('"'))) << U.LastError().toStdString();
    EXPECT_TRUE(U.LastError().contains(QStringLiteral("530"))) << U.LastError().toStdString();

    // Every web command that names its URL in a message leaves the password out.
    const QString Missing = Url(QStringLiteral("/none.txt")), X = Local.filePath(QStringLiteral("x"));
    for (const QStringList& Args :
         {QStringList{"update", Missing, X}, QStringList{"update", Url(QStringLiteral("/top.txt"), QStringLiteral("Wrong-pw")), X},
          QStringList{"rss", Missing}, QStringList{"directory", Missing, "--cache", Local.filePath(QStringLiteral("d.wdx"))}}) {
        const VxRun R = Vx(Args);
        EXPECT_EQ(R.Status, 1) << Args.join(' ').toStdString() << R.Err.toStdString();
        EXPECT_FALSE(R.Err.isEmpty());
        EXPECT_FALSE(R.Err.contains(QStringLiteral("Pw-4-ftp")) || R.Err.contains(QStringLiteral("Wrong-pw")))
            << R.Err.toStdString();
    }
}
