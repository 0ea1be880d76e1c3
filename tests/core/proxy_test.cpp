#include <vedidoredo/VxInBase.h>
#include "platform/VxSystemProxy.h"
#include <vedidoredo/vxiutil.h>

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TSplit {
    QString Server;
    int Port;
};

TSplit Split(const QString& Text, int Port = -7)
{
    QString Server = Text;
    VxSplitProxyServer(Server, Port);
    return {Server, Port};
}

QProcessEnvironment Environment(std::initializer_list<std::pair<const char*, const char*>> Vars)
{
    QProcessEnvironment Env;
    for (const auto& [Name, Value] : Vars)
        Env.insert(QString::fromLatin1(Name), QString::fromLatin1(Value));
    return Env;
}

// A settings class of another kind, for the cannot-assign error.
class TOtherSettings : public TVxPersistent {
    Q_OBJECT
};

// Empties the process's proxy environment for one test and restores it afterwards.
class SystemProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* Name : Names) {
            if (qEnvironmentVariableIsSet(Name))
                Saved[Name] = qgetenv(Name);
            qunsetenv(Name);
        }
    }
    void TearDown() override
    {
        for (const char* Name : Names) {
            qunsetenv(Name);
            if (auto It = Saved.find(Name); It != Saved.end())
                qputenv(Name, It->second);
        }
    }

    static constexpr const char* Names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                            "ftp_proxy",  "FTP_PROXY",  "all_proxy",   "ALL_PROXY"};
    std::map<const char*, QByteArray> Saved;
};

}  // namespace

TEST(VxSplitProxyServer, TakesTheHttpEntryAndItsPort)
{
    EXPECT_EQ(Split(u"http=proxyhost:8080;https=proxyhost:443"_s).Server, u"proxyhost");
    EXPECT_EQ(Split(u"http=proxyhost:8080;https=proxyhost:443"_s).Port, 8080);
    // The first "http=", not the one inside "https=".
    EXPECT_EQ(Split(u"https=a:443;http=b:80"_s).Server, u"b");
    EXPECT_EQ(Split(u"https=a:443;http=b:80"_s).Port, 80);
    EXPECT_EQ(Split(u"proxyhost:3128"_s).Server, u"proxyhost");
    EXPECT_EQ(Split(u"proxyhost:3128"_s).Port, 3128);
}

TEST(VxSplitProxyServer, KeepsThePortWithoutColonAndZeroesItForNonNumbers)
{
    EXPECT_EQ(Split(u"proxyhost"_s, 1234).Server, u"proxyhost");
    EXPECT_EQ(Split(u"proxyhost"_s, 1234).Port, 1234);
    // No "http=": split at the first ":", and "a:21;https=b:443" is no number.
    EXPECT_EQ(Split(u"ftp=a:21;https=b:443"_s).Server, u"ftp=a");
    EXPECT_EQ(Split(u"ftp=a:21;https=b:443"_s).Port, 0);
    EXPECT_EQ(Split(u"host:"_s).Port, 0);
    EXPECT_EQ(Split(u"http=h:99999999999"_s).Port, 0);
}

TEST(VxProxyServerText, SingleFormWhenEveryProtocolSharesOneProxy)
{
    EXPECT_EQ(VxProxyServerText(Environment({})), QString());
    EXPECT_EQ(VxProxyServerText(Environment({{"all_proxy", "http://proxy.example:3128/"}})),
              u"proxy.example:3128");
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "p:1"}, {"https_proxy", "p:1"}, {"FTP_PROXY", "p:1"}})),
              u"p:1");
}

TEST(VxProxyServerText, PerProtocolFormOtherwise)
{
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "a:80"}, {"https_proxy", "b:443"}})),
              u"http=a:80;https=b:443");
    EXPECT_EQ(VxProxyServerText(Environment({{"https_proxy", "b:443"}, {"all_proxy", "c:8"}})),
              u"http=c:8;https=b:443;ftp=c:8");
    // A SOCKS proxy is named as such and never stands in for an HTTP proxy.
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "a:80"}, {"all_proxy", "socks5h://s:1080"}})),
              u"http=a:80;socks=s:1080");
    EXPECT_EQ(VxProxyServerText(Environment({{"ALL_PROXY", "socks5://s:1080"}})), u"socks=s:1080");
}

TEST(VxProxyServerText, StripsSchemeCredentialsAndPathAndPrefersLowerCase)
{
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "http://user:secret@Proxy.Example:8080/path"}})),
              u"http=proxy.example:8080");
    EXPECT_EQ(VxProxyServerText(Environment({{"HTTP_PROXY", "upper:1"}, {"http_proxy", "lower:2"}})),
              u"http=lower:2");
    // HTTP_PROXY is never read (a CGI program finds a request's "Proxy:" header there);
    // the other upper-case forms are.
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", ""}, {"HTTP_PROXY", "upper:1"}})), QString());
    EXPECT_EQ(VxProxyServerText(Environment({{"HTTPS_PROXY", "upper:1"}})), u"https=upper:1");
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "a:1"}, {"no_proxy", "*"}})), QString());
    QString User, Password;
    EXPECT_TRUE(VxSystemProxyCredentials(Environment({{"all_proxy", "http://u%40x:p%3Aw@h:1"}}), User, Password));
    EXPECT_EQ(User, u"u@x");
    EXPECT_EQ(Password, u"p:w");
    EXPECT_FALSE(VxSystemProxyCredentials(Environment({{"http_proxy", "h:1"}}), User, Password));
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "noport.example"}})), u"http=noport.example");
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "http://[::1]:3128"}})), u"http=[::1]:3128");
    EXPECT_EQ(VxProxyServerText(Environment({{"http_proxy", "http://"}})), QString());
}

TEST_F(SystemProxy, ReadProxyInfoSplitsTheEnvironmentsProxy)
{
    qputenv("http_proxy", "http://user:pw@proxy.example:8080");
    qputenv("https_proxy", "http://proxy.example:8443");
    QString Server;
    bool UseProxy = false;
    int Port = 0;
    ReadProxyInfo(Server, UseProxy, Port);
    EXPECT_EQ(Server, u"proxy.example");
    EXPECT_TRUE(UseProxy);
    EXPECT_EQ(Port, 8080);
}

TEST_F(SystemProxy, WithoutProxyTheFlagClearsAndNothingIsSplit)
{
    QString Server = u"kept:81"_s;
    bool UseProxy = true;
    int Port = 5;
    ReadProxyInfo(Server, UseProxy, Port);
    EXPECT_EQ(Server, u"kept:81");
    EXPECT_FALSE(UseProxy);
    EXPECT_EQ(Port, 5);
}

TEST_F(SystemProxy, FillProxyInfoLeavesUserAndPassword)
{
    qputenv("ALL_PROXY", "proxy.example:3128");
    TVxInetProxy Proxy;
    Proxy.SetUser(u"me"_s);
    Proxy.SetPassword(u"secret"_s);
    Proxy.FillProxyInfo();
    EXPECT_EQ(Proxy.Server(), u"proxy.example");
    EXPECT_EQ(Proxy.Port(), 3128);
    EXPECT_TRUE(Proxy.UseProxy());
    EXPECT_EQ(Proxy.User(), u"me");
    EXPECT_EQ(Proxy.Password(), u"secret");
}

TEST(TVxInetProxy, StartsEmptyAndAssignCopiesEveryField)
{
    TVxInetProxy Source;
    EXPECT_EQ(Source.Server(), QString());
    EXPECT_FALSE(Source.UseProxy());
    EXPECT_EQ(Source.Port(), 0);
    Source.SetServer(u"proxy"_s);
    Source.SetUser(u"u"_s);
    Source.SetPassword(u"p"_s);
    Source.SetUseProxy(true);
    Source.SetPort(3128);
    TVxInetProxy Dest;
    Dest.Assign(&Source);
    EXPECT_EQ(Dest.Server(), u"proxy");
    EXPECT_EQ(Dest.User(), u"u");
    EXPECT_EQ(Dest.Password(), u"p");
    EXPECT_TRUE(Dest.UseProxy());
    EXPECT_EQ(Dest.Port(), 3128);
}

TEST(TVxInetProxy, AssignFromAnotherKindFailsAndChangesNothing)
{
    TVxInetProxy Dest;
    Dest.SetServer(u"mine"_s);
    TOtherSettings Other;
    try {
        Dest.Assign(&Other);
        FAIL() << "no exception";
    } catch (const EVxConvertError& E) {
        EXPECT_EQ(E.Message(), u"Cannot assign a TOtherSettings to a TVxInetProxy");
    }
    EXPECT_THROW(Dest.Assign(nullptr), EVxConvertError);
    EXPECT_EQ(Dest.Server(), u"mine");
}

#include "proxy_test.moc"
