// The web updater against nginx (HTTP and HTTPS with a test CA) and tinyproxy (basic
// authentication), all started here on 127.0.0.1.
#include "support/counting_relay.h"
#include "support/peer_servers.h"
#include "support/web_recording_hooks.h"
#include "support/test_files.h"

#include <vedidoredo/VxInCnst.h>
#include <vedidoredo/vxidir.h>
#include <vedidoredo/vxiupdate.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QDateTime FileTime(QDate(2023, 5, 17), QTime(10, 20, 30), Qt::UTC);

QByteArray Pattern(int Size, quint32 Seed)
{
    QByteArray B(Size, Qt::Uninitialized);
    QRandomGenerator G(Seed);
    for (int I = 0; I < Size; ++I)
        B[I] = static_cast<char>(G.generate() & 0xFF);
    return B;
}

class WebServers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Root = new QTemporaryDir;
        Nginx = new vxtest::TNginxPeer;
        Content = Pattern(300000, 7);
        WriteTree(Root->filePath(QStringLiteral("files/app.bin")), Content, FileTime);
        WriteTree(Root->filePath(QStringLiteral("private/secret.txt")), "for members only", FileTime);
        if (!Nginx->Start(Root->path()))
            StartError = Nginx->Error;
    }
    static void TearDownTestSuite()
    {
        delete Nginx;
        delete Root;
        Nginx = nullptr;
        Root = nullptr;
    }
    void SetUp() override
    {
        if (!StartError.isEmpty())
            GTEST_FAIL() << StartError.toStdString();
        ASSERT_TRUE(Local.isValid());
        LocalFile = Local.filePath(QStringLiteral("app.bin"));
        U.SetHost(QStringLiteral("127.0.0.1"));
        U.SetPort(Nginx->HttpPort);
        U.SetRemoteFileName(QStringLiteral("/files/app.bin"));
        U.SetLocalFileName(LocalFile);
        U.SetLoginPrompt(false);
        VxInetClearTrustedCertificates();
    }
    void UseHttps()
    {
        U.SetService(isHTTPS);
        U.SetPort(Nginx->HttpsPort);
    }

    static QTemporaryDir* Root;
    static vxtest::TNginxPeer* Nginx;
    static QString StartError;
    static QByteArray Content;
    QTemporaryDir Local;
    QString LocalFile;
    TVxWebUpdater U;
};

QTemporaryDir* WebServers::Root = nullptr;
vxtest::TNginxPeer* WebServers::Nginx = nullptr;
QString WebServers::StartError;
QByteArray WebServers::Content;

}  // namespace

TEST_F(WebServers, HttpDownloadsOnceAndThenSkips)
{
    QList<TVxIAction> Actions;
    U.SetOnActionChange([&](QObject*) { Actions << U.Action(); });
    EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
    EXPECT_EQ(U.Status(), isFinished);
    EXPECT_EQ(U.RemoteFileSize(), 300000);
    EXPECT_EQ(DateTimeToQDateTime(U.RemoteFileCreated(), Qt::UTC), FileTime);
    EXPECT_EQ(ReadFile(LocalFile), Content);
    EXPECT_EQ(QFileInfo(LocalFile).lastModified().toUTC(), FileTime);
    EXPECT_TRUE(Actions.contains(iaDownloaded));

    Actions.clear();
    EXPECT_TRUE(U.Execute());
    EXPECT_EQ(U.Status(), isSkipped);
    EXPECT_FALSE(Actions.contains(iaDownloading));

    // A local copy that is older is fetched again.
    QFile F(LocalFile);
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    F.setFileTime(FileTime.addDays(-1), QFileDevice::FileModificationTime);
    F.close();
    EXPECT_TRUE(U.Execute());
    EXPECT_EQ(U.Status(), isFinished);
}

TEST_F(WebServers, MissingFilesAndServerErrorsLeaveTheLocalFileAlone)
{
    ASSERT_TRUE(WriteTree(LocalFile, "keep me"));
    for (const char* Path : {"/files/none.bin", "/error500"}) {
        U.SetRemoteFileName(QLatin1String(Path));
        EXPECT_TRUE(U.Execute()) << Path;
        EXPECT_EQ(U.Status(), isNotFound) << Path;
        EXPECT_EQ(ReadFile(LocalFile), QByteArray("keep me"));
    }
}

TEST_F(WebServers, AbortFromOnProgressKeepsTheOldCopy)
{
    ASSERT_TRUE(WriteTree(LocalFile, "old copy"));
    int Calls = 0;
    U.SetOnProgress([&](QObject*, qint64, qint64 Max, bool& Abort) {
        EXPECT_EQ(Max, 300000);
        Abort = ++Calls == 10;
    });
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_EQ(Calls, 10);
    EXPECT_EQ(ReadFile(LocalFile), QByteArray("old copy"));
    EXPECT_EQ(QDir(Local.path()).entryList(QDir::Files), QStringList({"app.bin"}));
}

TEST_F(WebServers, ResumeContinuesOnlyThePartialOfTheSameVersion)
{
    const QString Remote = Root->filePath(QStringLiteral("files/versions.bin"));
    const QByteArray Newer = Pattern(300000, 8);
    U.SetRemoteFileName(QStringLiteral("/files/versions.bin"));
    U.SetResumeDownload(true);
    for (const bool Changes : {false, true}) {
        SCOPED_TRACE(Changes ? "changed after the abort" : "same version");
        ASSERT_TRUE(WriteTree(Remote, Content, FileTime));
        U.SetOnProgress([](QObject*, qint64 Cur, qint64, bool& Abort) { Abort = Cur >= 100000; });
        EXPECT_FALSE(U.Execute());
        const qint64 Kept = QFileInfo(LocalFile + QStringLiteral(".~vxpart")).size();
        EXPECT_GE(Kept, 100000);
        if (Changes) {
            ASSERT_TRUE(WriteTree(Remote, Newer, FileTime.addSecs(60)));
        }
        qint64 Last = 0;
        U.SetOnProgress([&](QObject*, qint64 Cur, qint64, bool&) { Last = Cur; });
        EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
        EXPECT_EQ(U.Status(), isFinished);
        EXPECT_EQ(Last, Changes ? 300000 : 300000 - Kept);
        EXPECT_EQ(ReadFile(LocalFile), Changes ? Newer : Content);
        EXPECT_EQ(QDir(Local.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"app.bin"}));
        QFile::remove(LocalFile);
    }
}

TEST_F(WebServers, SizesPast4GiBAreToldWhole)
{
    constexpr qint64 Big = 5000000000;
    ASSERT_TRUE(WriteSparse(Root->filePath(QStringLiteral("files/big.bin")), Big, FileTime));
    U.SetRemoteFileName(QStringLiteral("/files/big.bin"));
    // A local copy of the same size, and one whose size has the same low 32 bits only.
    const vxtest::TCompareRecord R = vxtest::RecordComparisons(U, LocalFile, {Big, Big & 0xFFFFFFFF}, FileTime);
    EXPECT_EQ(R.RemoteSizes, QList<qint64>({Big, Big})) << U.LastError().toStdString();
    EXPECT_EQ(R.Equal, QList<bool>({true, false}));
}

TEST_F(WebServers, BasicAuthenticationWithRightAndWrongCredentials)
{
    U.SetRemoteFileName(QStringLiteral("/private/secret.txt"));
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_TRUE(U.LastError().startsWith(strVxInEAuthRequired)) << U.LastError().toStdString();
    EXPECT_FALSE(QFile::exists(LocalFile));

    U.SetUser(QStringLiteral("user"));
    U.SetPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_TRUE(U.LastError().contains(QStringLiteral("\"user\""))) << U.LastError().toStdString();

    // The prompt gives the right password.
    vxtest::TRecordingHooks Hooks;
    Hooks.LogonAnswers = {{true, QStringLiteral("user"), QStringLiteral("secret")}};
    U.SetLoginPrompt(true);
    EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
    EXPECT_EQ(U.Status(), isFinished);
    EXPECT_EQ(ReadFile(LocalFile), QByteArray("for members only"));
    EXPECT_EQ(Hooks.LogonCaptions, QStringList({strVxInLogon + QStringLiteral("|user|wrong")}));
    EXPECT_EQ(U.Password(), QStringLiteral("secret"));
}

TEST_F(WebServers, HttpsWithTheTestCaTrusted)
{
    UseHttps();
    ASSERT_TRUE(VxInetAddTrustedCertificates(Nginx->CaFile));
    EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
    EXPECT_EQ(U.Status(), isFinished);
    EXPECT_EQ(ReadFile(LocalFile), Content);
    EXPECT_EQ(QFileInfo(LocalFile).lastModified().toUTC(), FileTime);
}

TEST_F(WebServers, HttpsWithAnUnknownCaFails)
{
    UseHttps();
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_TRUE(U.LastError().contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << U.LastError().toStdString();
    EXPECT_FALSE(QFile::exists(LocalFile));
}

TEST_F(WebServers, WholeUrlsOverHttpAndHttps)
{
    class Fetcher : public TVxCustomWebComponent {
    public:
        using TVxCustomWebComponent::ReadHTTPGetResponseString;
        void InternalExecute() override {}
    } F;
    VxInetAddTrustedCertificates(Nginx->CaFile);
    const QString Http = QStringLiteral("http://127.0.0.1:%1/private/secret.txt").arg(Nginx->HttpPort);
    EXPECT_TRUE(F.ReadHTTPGetResponseString(Http).contains(QStringLiteral("401")));  // the error page itself
    const QString WithUser = QStringLiteral("https://user:secret@127.0.0.1:%1/private/secret.txt").arg(Nginx->HttpsPort);
    EXPECT_EQ(F.ReadHTTPGetResponseString(WithUser), QStringLiteral("for members only"));
}

// apache2 (which refuses an "http/1.0" ALPN offer) and lighttpd serve the same file over
// HTTPS as nginx does.
TEST_F(WebServers, HttpsAgainstApacheAndLighttpd)
{
    for (const auto Server : {vxtest::THttpsPeer::Apache, vxtest::THttpsPeer::Lighttpd}) {
        const char* Name = Server == vxtest::THttpsPeer::Apache ? "apache2" : "lighttpd";
        vxtest::THttpsPeer Peer;
        ASSERT_TRUE(Peer.Start(Server, Root->path())) << Peer.Error.toStdString();
        QFile::remove(LocalFile);
        UseHttps();
        U.SetPort(Peer.HttpsPort);
        ASSERT_TRUE(VxInetAddTrustedCertificates(Peer.CaFile));
        EXPECT_TRUE(U.Execute()) << Name << ": " << U.LastError().toStdString();
        EXPECT_EQ(U.Status(), isFinished) << Name;
        EXPECT_EQ(ReadFile(LocalFile), Content) << Name;
        EXPECT_EQ(QFileInfo(LocalFile).lastModified().toUTC(), FileTime) << Name;
        VxInetClearTrustedCertificates();
    }
}

// A proxy named in the environment with its login (http_proxy=http://user:password@host:port),
// here squid asking for basic authentication, gets that login.
TEST_F(WebServers, ProxyLoginFromTheEnvironment)
{
    vxtest::TProxyPeer Squid;
    ASSERT_TRUE(Squid.Start(QStringLiteral("proxyuser"), QStringLiteral("proxypass"), vxtest::TProxyPeer::Squid))
        << Squid.Error.toStdString();
    const QByteArray Saved = qgetenv("http_proxy");
    for (const char* Login : {"proxyuser:proxypass@", ""}) {
        qputenv("http_proxy", QByteArray("http://") + Login + "127.0.0.1:" + QByteArray::number(Squid.Port));
        TVxWebUpdater Fresh;  // reads the environment anew
        Fresh.SetHost(U.Host());
        Fresh.SetPort(U.Port());
        Fresh.SetRemoteFileName(U.RemoteFileName());
        Fresh.SetLocalFileName(LocalFile);
        Fresh.SetLoginPrompt(false);
        QFile::remove(LocalFile);
        if (*Login) {
            EXPECT_TRUE(Fresh.Execute()) << Fresh.LastError().toStdString();
            EXPECT_EQ(ReadFile(LocalFile), Content);
            EXPECT_EQ(Fresh.Proxy()->Password(), QString());  // not published in Proxy
        } else {
            EXPECT_FALSE(Fresh.Execute());
            EXPECT_TRUE(Fresh.LastError().startsWith(strVxInEProxyAuth)) << Fresh.LastError().toStdString();
        }
    }
    if (Saved.isEmpty())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", Saved);
}

namespace {

class WebProxy : public WebServers {
protected:
    static void SetUpTestSuite()
    {
        WebServers::SetUpTestSuite();
        Proxy = new vxtest::TProxyPeer;
        if (StartError.isEmpty() && !Proxy->Start())
            StartError = Proxy->Error;
    }
    static void TearDownTestSuite()
    {
        delete Proxy;
        Proxy = nullptr;
        WebServers::TearDownTestSuite();
    }
    void SetUp() override
    {
        WebServers::SetUp();
        U.Proxy()->SetServer(QStringLiteral("127.0.0.1"));
        U.Proxy()->SetPort(Proxy->Port);
        U.Proxy()->SetUseProxy(true);
    }
    static vxtest::TProxyPeer* Proxy;
};

vxtest::TProxyPeer* WebProxy::Proxy = nullptr;

}  // namespace

TEST_F(WebProxy, DownloadsThroughTheProxyWithItsLogin)
{
    U.Proxy()->SetUser(QStringLiteral("proxyuser"));
    U.Proxy()->SetPassword(QStringLiteral("proxypass"));
    EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
    EXPECT_EQ(U.Status(), isFinished);
    EXPECT_EQ(ReadFile(LocalFile), Content);

    // HTTPS goes through a tunnel of the same proxy.
    QFile::remove(LocalFile);
    UseHttps();
    VxInetAddTrustedCertificates(Nginx->CaFile);
    EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
    EXPECT_EQ(ReadFile(LocalFile), Content);
}

TEST_F(WebProxy, WholeUrlThroughTheProxyWithItsLogin)
{
    class Fetcher : public TVxCustomWebComponent {
    public:
        using TVxCustomWebComponent::ReadHTTPGetResponseString;
        void InternalExecute() override {}
    } F;
    F.Proxy()->Assign(U.Proxy());
    const QString Url = QStringLiteral("http://user:secret@127.0.0.1:%1/private/secret.txt").arg(Nginx->HttpPort);
    EXPECT_TRUE(F.ReadHTTPGetResponseString(Url).contains(QStringLiteral("407")));
    F.Proxy()->SetUser(QStringLiteral("proxyuser"));
    F.Proxy()->SetPassword(QStringLiteral("proxypass"));
    EXPECT_EQ(F.ReadHTTPGetResponseString(Url), QStringLiteral("for members only"));
}

TEST_F(WebProxy, RefusedProxyLoginFails)
{
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_TRUE(U.LastError().startsWith(strVxInEProxyAuth)) << U.LastError().toStdString();
    UseHttps();
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
    EXPECT_TRUE(U.LastError().startsWith(strVxInEProxyAuth)) << U.LastError().toStdString();
    EXPECT_FALSE(QFile::exists(LocalFile));
}

TEST_F(WebProxy, ProxyLoginFromThePrompt)
{
    vxtest::TRecordingHooks Hooks;
    Hooks.LogonAnswers = {{true, QStringLiteral("proxyuser"), QStringLiteral("proxypass")}};
    U.SetLoginPrompt(true);
    EXPECT_TRUE(U.Execute()) << U.LastError().toStdString();
    EXPECT_EQ(U.Status(), isFinished);
    EXPECT_EQ(Hooks.LogonCaptions, QStringList({strVxInProxyLogon + QStringLiteral("||")}));
    EXPECT_EQ(U.Proxy()->User(), QStringLiteral("proxyuser"));
    EXPECT_EQ(ReadFile(LocalFile), Content);
}

TEST_F(WebProxy, UnreachableProxyFails)
{
    U.Proxy()->SetPort(vxtest::FreeLocalPort());
    EXPECT_FALSE(U.Execute());
    EXPECT_EQ(U.Status(), isFailed);
}

// A run opens one connection to the server, or to the proxy, for all its steps (counted
// by a relay in front of it): a download, an update check that finds the file up to
// date, an FTP listing, and a login the server refuses, sent twice. A listing over HTTP
// sends nothing. The proxy is squid, which keeps the connection open after asking for
// the login as tinyproxy does not.
TEST_F(WebServers, OneConnectionPerRun)
{
    vxtest::TFtpPeer Ftp;
    ASSERT_TRUE(Ftp.Start(Root->path())) << Ftp.Error.toStdString();
    vxtest::TProxyPeer Proxy;
    ASSERT_TRUE(Proxy.Start(QStringLiteral("proxyuser"), QStringLiteral("proxypass"), vxtest::TProxyPeer::Squid))
        << Proxy.Error.toStdString();
    VxInetAddTrustedCertificates(Nginx->CaFile);
    enum TRun { Download, Check, List, RefusedLogin };
    const struct {
        const char* Name;
        TVxIService Service;
        bool ViaProxy;
        TRun Run;
        int Connections;
    } Cases[] = {
        {"HTTP download", isHTTP, false, Download, 1},        {"HTTP check", isHTTP, false, Check, 1},
        {"HTTPS download", isHTTPS, false, Download, 1},      {"HTTPS check", isHTTPS, false, Check, 1},
        {"FTP download", isFTP, false, Download, 1},          {"FTP check", isFTP, false, Check, 1},
        {"FTP listing", isFTP, false, List, 1},               {"HTTP listing", isHTTP, false, List, 0},
        {"HTTP refused login", isHTTP, false, RefusedLogin, 1},
        {"HTTPS refused login", isHTTPS, false, RefusedLogin, 1},
        {"proxy HTTP download", isHTTP, true, Download, 1},   {"proxy HTTP check", isHTTP, true, Check, 1},
        {"proxy HTTPS download", isHTTPS, true, Download, 1}, {"proxy HTTPS check", isHTTPS, true, Check, 1},
    };
    for (const auto& C : Cases) {
        const int Server = C.Service == isFTP ? Ftp.Port : C.Service == isHTTPS ? Nginx->HttpsPort : Nginx->HttpPort;
        vxtest::TCountingRelay Relay(C.ViaProxy ? Proxy.Port : Server);
        std::unique_ptr<TVxCustomWebComponent> Component;
        TVxIStatus Expected = isFinished;
        if (C.Run == List) {
            auto* L = new TVxRemoteFiles;
            L->SetDirectory(QStringLiteral("/files"));
            Component.reset(L);
            Expected = C.Service == isFTP ? isFinished : isNotFound;
        } else {
            auto* W = new TVxWebUpdater;
            W->SetRemoteFileName(QStringLiteral("/files/app.bin"));
            W->SetLocalFileName(LocalFile);
            QFile::remove(LocalFile);
            if (C.Run == Check) {
                ASSERT_TRUE(WriteFile(LocalFile, Content));
                QFile F(LocalFile);
                ASSERT_TRUE(F.open(QIODevice::ReadWrite) && F.setFileTime(FileTime, QFileDevice::FileModificationTime));
                Expected = isSkipped;
            } else if (C.Run == RefusedLogin) {
                W->SetRemoteFileName(QStringLiteral("/private/secret.txt"));
                W->SetUser(QStringLiteral("user"));
                W->SetPassword(QStringLiteral("wrong"));
                Expected = isFailed;
            }
            Component.reset(W);
        }
        Component->SetService(C.Service);
        Component->SetHost(QStringLiteral("127.0.0.1"));
        Component->SetPort(C.ViaProxy ? Server : Relay.Port());
        Component->SetLoginPrompt(false);
        if (C.Service == isFTP) {
            Component->SetUser(QStringLiteral("user"));
            Component->SetPassword(QStringLiteral("secret"));
        }
        if (C.ViaProxy) {
            Component->Proxy()->SetServer(QStringLiteral("127.0.0.1"));
            Component->Proxy()->SetPort(Relay.Port());
            Component->Proxy()->SetUseProxy(true);
            Component->Proxy()->SetUser(QStringLiteral("proxyuser"));
            Component->Proxy()->SetPassword(QStringLiteral("proxypass"));
        }
        Component->Execute();
        EXPECT_EQ(Component->Status(), Expected) << C.Name << ": " << Component->LastError().toStdString();
        EXPECT_EQ(Relay.Connections(), C.Connections) << C.Name;
    }
}
