// The web component base: settings, the Execute frame, activity and progress reporting.
#include "web_test_helpers.h"
#include "support/web_recording_hooks.h"

#include <vedidoredo/VxInCnst.h>
#include <vedidoredo/vxidir.h>
#include <vedidoredo/vxiutil.h>

#include <gtest/gtest.h>

TEST(WebComponent, StartsWithItsDefaultsAndSetsPortsByService)
{
    TProbeComponent C;
    EXPECT_EQ(C.Port(), 80);
    EXPECT_EQ(C.Service(), isHTTP);
    EXPECT_TRUE(C.LoginPrompt());
    EXPECT_FALSE(C.ResumeDownload());
    EXPECT_EQ(C.Agent(), QStringLiteral("Quillmoss WebUpdater"));
    EXPECT_EQ(C.Status(), isInProgress);
    EXPECT_EQ(C.Action(), iaIdle);
    EXPECT_EQ(C.Proxy()->Port(), 0);
    EXPECT_FALSE(C.StatusDialog()->Enabled());

    C.SetService(isHTTPS);
    EXPECT_EQ(C.Port(), 443);
    C.SetService(isFTP);
    EXPECT_EQ(C.Port(), 21);
    C.SetService(isHTTP);
    EXPECT_EQ(C.Port(), 80);
    C.SetPort(8080);
    C.SetService(isHTTP);  // the same service keeps a port set by hand
    EXPECT_EQ(C.Port(), 8080);
    C.SetService(isNetwork);
    EXPECT_EQ(C.Port(), 8080);

    TVxRemoteFiles L;
    EXPECT_EQ(L.WildCard(), QStringLiteral("*.*"));
    EXPECT_FALSE(L.SubFolders());
}

TEST(WebComponent, SettingsObjectsAreCopiedNeverAdopted)
{
    TProbeComponent C;
    TVxInetProxy P;
    P.SetServer(QStringLiteral("proxy.example"));
    P.SetPort(3128);
    P.SetUseProxy(true);
    C.SetProxy(&P);
    P.SetServer(QStringLiteral("changed"));
    EXPECT_EQ(C.Proxy()->Server(), QStringLiteral("proxy.example"));
    EXPECT_NE(C.Proxy(), &P);

    TVxInetStatusDialog D;
    D.SetEnabled(true);
    D.SetTitle(QStringLiteral("Title"));
    D.SetPicture(QByteArray("picture bytes"));
    D.SetIcon(QByteArray("icon bytes"));
    D.SetHelpContext(7);
    C.SetStatusDialog(&D);
    D.SetPicture(QByteArray("other"));
    EXPECT_TRUE(C.StatusDialog()->Enabled());
    EXPECT_EQ(C.StatusDialog()->Title(), QStringLiteral("Title"));
    EXPECT_EQ(C.StatusDialog()->GetPicture(), QByteArray("picture bytes"));
    EXPECT_EQ(C.StatusDialog()->GetIcon(), QByteArray("icon bytes"));
    EXPECT_EQ(C.StatusDialog()->HelpContext(), 7);
    EXPECT_THROW(C.StatusDialog()->Assign(&P), EVxConvertError);
}

TEST(WebComponent, ActionAndStatusNotifyOnlyOnChange)
{
    TProbeComponent C;
    TEventLog Log;
    Log.Attach(&C);
    C.SetAction(iaIdle);
    C.SetStatus(isInProgress);
    EXPECT_TRUE(Log.Events.isEmpty());
    C.SetAction(iaConnecting);
    C.SetAction(iaConnecting);
    C.SetStatus(isFailed);
    C.SetStatus(isFailed);
    EXPECT_EQ(Log.Events, QStringList({QStringLiteral("A:iaConnecting"), QStringLiteral("S:isFailed")}));
}

TEST(WebComponent, ExecuteFrameReportsTheOutcome)
{
    TProbeComponent C;
    TEventLog Log;
    Log.Attach(&C);
    EXPECT_TRUE(C.Execute());
    EXPECT_EQ(C.Status(), isFinished);
    EXPECT_EQ(Log.Events, QStringList({QStringLiteral("before"), QStringLiteral("S:isFinished"),
                                       QStringLiteral("after")}));

    // The next run goes back to isInProgress first; an outcome set by the work stays.
    Log.Events.clear();
    C.Work = [](TProbeComponent* P) { P->SetStatus(isNotFound); };
    EXPECT_TRUE(C.Execute());
    EXPECT_EQ(Log.Events, QStringList({QStringLiteral("before"), QStringLiteral("S:isInProgress"),
                                       QStringLiteral("S:isNotFound"), QStringLiteral("after")}));
    C.Work = [](TProbeComponent* P) { P->SetStatus(isFailed); };
    EXPECT_FALSE(C.Execute());
    C.Work = [](TProbeComponent* P) { P->SetStatus(isSkipped); };
    EXPECT_TRUE(C.Execute());
}

TEST(WebComponent, ExceptionFromTheWorkSkipsTheEndOfTheFrame)
{
    vxtest::TRecordingHooks Hooks;
    TProbeComponent C;
    C.StatusDialog()->SetEnabled(true);
    bool After = false;
    C.SetOnAfterExecute([&](QObject*) { After = true; });
    C.Work = [](TProbeComponent*) { throw EVxFileError(QStringLiteral("disk gone")); };
    EXPECT_THROW(C.Execute(), EVxFileError);
    EXPECT_FALSE(After);
    EXPECT_EQ(C.Status(), isInProgress);
    EXPECT_EQ(Hooks.Window.Destroyed, 0);  // the window stays until the next run or the end
}

TEST(WebComponent, StatusWindowFollowsTheStepsAndShowsProgress)
{
    vxtest::TRecordingHooks Hooks;
    TProbeComponent C;
    C.StatusDialog()->SetEnabled(true);
    C.StatusDialog()->SetTitle(QStringLiteral("My update"));
    C.StatusDialog()->SetDescription(QStringLiteral("Fetching the news"));
    TEventLog Log;
    Log.Attach(&C);
    C.Work = [](TProbeComponent* P) {
        bool Abort = false;
        P->SetAction(iaConnecting);
        P->SetAction(iaConnected);
        P->UpdateProgress(1024, 4096, Abort);
        P->UpdateProgress(50000000, 100000000, Abort);
        P->UpdateProgress(3000000000, 5000000000, Abort);  // past 32 bits
        P->UpdateProgress(777, 0, Abort);                    // size not known
        P->SetAction(iaIdle);
        P->SetAction(iaDisconnected);
        EXPECT_FALSE(Abort);
    };
    ASSERT_TRUE(C.Execute());
    const QStringList& Calls = Hooks.Window.Calls;
    EXPECT_EQ(Hooks.Window.Windows, 1);
    EXPECT_EQ(Hooks.Window.Destroyed, 1);
    EXPECT_TRUE(Calls.contains(QStringLiteral("caption:My update")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("description:Fetching the news")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("files:||0")));  // not an updater: no file names
    EXPECT_LT(Calls.indexOf(QStringLiteral("canceled:0")), Calls.indexOf(QStringLiteral("show")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("text:Downloaded 1024 of 4096 bytes (25%)")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("text:Downloaded 50000000 of 100000000 bytes (50%)")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("text:Downloaded 3000000000 of 5000000000 bytes (60%)")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("progress:3000000000/5000000000")));
    EXPECT_TRUE(Log.Events.contains(QStringLiteral("P:3000000000/5000000000")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("text:Downloaded 777 bytes")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("progress:777/0")));
    const int Connecting = Calls.indexOf(QStringLiteral("text:") + strVxInConnecting);
    ASSERT_GE(Connecting, 0);
    EXPECT_EQ(Calls[Connecting + 1], QStringLiteral("step:1:0"));
    EXPECT_TRUE(Calls.contains(QStringLiteral("step:1:2")));
    EXPECT_TRUE(Calls.contains(QStringLiteral("step:4:5")));
}

TEST(WebComponent, StatusWindowNamesTheRemoteFileWithOneSlash)
{
    vxtest::TRecordingHooks Hooks;
    TVxWebUpdater U;
    U.StatusDialog()->SetEnabled(true);
    U.SetHost(QStringLiteral("127.0.0.1"));
    U.SetPort(1);  // nothing listens: the run ends right after the window shows the names
    U.SetLocalFileName(QStringLiteral("local.bin"));
    for (const char* Name : {"/dir/f.bin", "dir/f.bin"}) {
        Hooks.Window = {};
        U.SetRemoteFileName(QLatin1String(Name));
        U.Execute();
        EXPECT_TRUE(Hooks.Window.Calls.contains(QStringLiteral("files:127.0.0.1/dir/f.bin|local.bin|1"))) << Name;
    }
}

TEST(WebComponent, CatalogueTextsAreReadWhenUsed)
{
    vxtest::TRecordingHooks Hooks;
    TProbeComponent C;
    C.StatusDialog()->SetEnabled(true);
    const QString Saved = strVxInProgress;
    strVxInProgress = QStringLiteral("%d/%d=%d%%");
    C.Work = [](TProbeComponent* P) {
        bool Abort = false;
        P->UpdateProgress(1, 4, Abort);
    };
    C.Execute();
    strVxInProgress = Saved;
    EXPECT_TRUE(Hooks.Window.Calls.contains(QStringLiteral("text:1/4=25%")));
}

TEST(WebComponent, CancelButtonReachesOnProgressAsAbort)
{
    vxtest::TRecordingHooks Hooks;
    Hooks.Window.CancelAtProgress = 2;
    TProbeComponent C;
    C.StatusDialog()->SetEnabled(true);
    QList<bool> Seen;
    C.SetOnProgress([&](QObject*, qint64, qint64, bool& Abort) { Seen << Abort; });
    C.Work = [](TProbeComponent* P) {
        for (int I = 1; I <= 3; ++I) {
            bool Abort = false;
            P->UpdateProgress(I, 3, Abort);
        }
    };
    C.Execute();
    // The button is pressed while the second block is shown; the third one stops.
    EXPECT_EQ(Seen, QList<bool>({false, false, true}));

    // Without a window (disabled) nothing is created and the callbacks still run.
    Hooks.Window = {};
    C.StatusDialog()->SetEnabled(false);
    Seen.clear();
    C.Execute();
    EXPECT_EQ(Hooks.Window.Windows, 0);
    EXPECT_EQ(Seen, QList<bool>({false, false, false}));
}

TEST(WebComponent, WindowsStyleMasks)
{
    EXPECT_TRUE(VxMatchesMask(QStringLiteral("Makefile"), QStringLiteral("*.*")));
    EXPECT_TRUE(VxMatchesMask(QStringLiteral(".."), QStringLiteral("*.*")));
    EXPECT_TRUE(VxMatchesMask(QStringLiteral("a.txt"), QStringLiteral("*.txt")));
    EXPECT_FALSE(VxMatchesMask(QStringLiteral("a.txt.bak"), QStringLiteral("*.txt")));
    EXPECT_TRUE(VxMatchesMask(QStringLiteral("readme"), QStringLiteral("readme.*")));
    EXPECT_TRUE(VxMatchesMask(QStringLiteral("readme.md"), QStringLiteral("readme.*")));
    EXPECT_TRUE(VxMatchesMask(QStringLiteral("file1.zip"), QStringLiteral("file?.zip")));
    EXPECT_FALSE(VxMatchesMask(QStringLiteral("file10.zip"), QStringLiteral("file?.zip")));
    EXPECT_FALSE(VxMatchesMask(QStringLiteral("A.TXT"), QStringLiteral("*.txt")));
    // A star stays a wildcard where the name itself holds a star.
    EXPECT_TRUE(VxMatchesMask(QStringLiteral("*x"), QStringLiteral("*?x*")));
    // A long name against a mask of many stars ends quickly.
    EXPECT_FALSE(VxMatchesMask(QString(5000, QLatin1Char('a')), QStringLiteral("*a*a*a*a*a*a*a*b")));
}

// One updater takes each URL in turn, so every row also shows that nothing of the row
// before stays (a port, a login). Url() gives the URL back in its canonical form.
TEST(WebComponent, UrlSetsAndReadsTheConnectionSettings)
{
    struct Row {
        const char* Given;
        TVxIService Service;
        const char* Host;
        int Port;
        const char* User;
        const char* Password;
        const char* Remote;
        const char* Back;  // nullptr: as given
    };
    const Row Rows[] = {
        {"http://example.org:8080/a%20b/c.cgi?x=1&y=%C3%A4", isHTTP, "example.org", 8080, "", "",
         "/a%20b/c.cgi?x=1&y=%C3%A4", nullptr},
        {"http://example.org/a b/\xC3\xA4?q=x y", isHTTP, "example.org", 80, "", "", "/a%20b/%C3%A4?q=x%20y",
         "http://example.org/a%20b/%C3%A4?q=x%20y"},
        {"https://example.org", isHTTPS, "example.org", 443, "", "", "/", "https://example.org/"},
        {"ftp://user:p%40ss@ftp.example.org/pub/file.zip", isFTP, "ftp.example.org", 21, "user", "p@ss",
         "pub/file.zip", nullptr},
        {"ftp://ftp.example.org/%2Fsrv/pub", isFTP, "ftp.example.org", 21, "", "", "/srv/pub", nullptr},
        {"ftp://ftp.example.org//srv/pub", isFTP, "ftp.example.org", 21, "", "", "/srv/pub",
         "ftp://ftp.example.org/%2Fsrv/pub"},
        {"ftp://ftp.example.org:2121", isFTP, "ftp.example.org", 2121, "", "", ".", "ftp://ftp.example.org:2121/"},
        {"http://[::1]:8080/x", isHTTP, "::1", 8080, "", "", "/x", nullptr},
        {"ftp://[2001:db8::1]/a", isFTP, "2001:db8::1", 21, "", "", "a", nullptr},
        {"file:///tmp/dir/a%20b.txt", isNetwork, "2001:db8::1", 21, "", "", "/tmp/dir/a b.txt", nullptr},
        {"file:rel/a%20b", isNetwork, "2001:db8::1", 21, "", "", "rel/a b", nullptr},
        {"file://server/share/f.txt", isNetwork, "2001:db8::1", 21, "", "", "//server/share/f.txt", nullptr},
    };
    TVxWebUpdater U;
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Given);
        U.SetUrl(QUrl(QString::fromUtf8(R.Given)));
        EXPECT_EQ(U.Service(), R.Service);
        EXPECT_EQ(U.Host(), QLatin1String(R.Host));
        EXPECT_EQ(U.Port(), R.Port);
        EXPECT_EQ(U.User(), QLatin1String(R.User));
        EXPECT_EQ(U.Password(), QLatin1String(R.Password));
        EXPECT_EQ(U.RemoteFileName(), QString::fromUtf8(R.Remote));
        EXPECT_EQ(U.Url().toString(QUrl::FullyEncoded), QLatin1String(R.Back ? R.Back : R.Given));
    }

    // The lister's path is its Directory.
    TVxRemoteFiles L;
    L.SetUrl(QUrl(QStringLiteral("ftp://ftp.example.org/pub/")));
    EXPECT_EQ(L.Directory(), QStringLiteral("pub/"));
    EXPECT_EQ(L.Url(), QUrl(QStringLiteral("ftp://ftp.example.org/pub/")));

    // What no service reads is refused with a reason, and the settings stay as they were.
    for (const char* Bad : {"gopher://example.org/x", "mailto:someone@example.org", "http:///no-host", "relative/path",
                            "", "file:"}) {
        SCOPED_TRACE(Bad);
        try {
            U.SetUrl(QUrl(QLatin1String(Bad)));
            ADD_FAILURE() << "no exception";
        } catch (const EVxError& E) {
            EXPECT_FALSE(E.Message().isEmpty());
        }
        EXPECT_EQ(U.Service(), isNetwork);
        EXPECT_EQ(U.RemoteFileName(), QStringLiteral("//server/share/f.txt"));
    }
}
