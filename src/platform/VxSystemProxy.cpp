#include "platform/VxSystemProxy.h"

#include <QStringList>
#include <QUrl>

namespace {

struct TProxyValue {
    QString HostPort;  // "host:port" or "host"; empty when unset or unusable
    bool Socks = false;
};

// "http://user:secret@proxy.example:3128/" -> "proxy.example:3128". A value without a
// scheme ("proxy.example:3128") is read as an HTTP proxy, as curl does.
TProxyValue ParseProxyValue(const QString& Value)
{
    TProxyValue Result;
    const QString Text = Value.trimmed();
    if (Text.isEmpty())
        return Result;
    const QUrl Url(Text.contains(QLatin1String("://")) ? Text : QLatin1String("http://") + Text);
    if (!Url.isValid() || Url.host().isEmpty())
        return Result;
    QString Host = Url.host();
    if (Host.contains(QLatin1Char(':')))  // an IPv6 address keeps its brackets
        Host = QLatin1Char('[') + Host + QLatin1Char(']');
    Result.HostPort = Url.port() >= 0 ? Host + QLatin1Char(':') + QString::number(Url.port()) : Host;
    Result.Socks = Url.scheme().startsWith(QLatin1String("socks"), Qt::CaseInsensitive);
    return Result;
}

// The variable that names the proxy of Scheme ("all" for all_proxy), by the rule of
// VxProxyVariable.
QString RawVariable(const QProcessEnvironment& Env, const QString& Scheme)
{
    if (Env.isEmpty())
        return {};
    const QString NoProxy = Env.value(QStringLiteral("no_proxy"), Env.value(QStringLiteral("NO_PROXY"))).trimmed();
    if (NoProxy == QLatin1String("*"))
        return {};
    const QString Lower = Scheme + QLatin1String("_proxy");
    for (const QString& Name : {Lower, Lower.toUpper()}) {
        if (Name == QLatin1String("HTTP_PROXY"))
            continue;
        const QString V = Env.value(Name).trimmed();
        if (!V.isEmpty())
            return V;
    }
    return {};
}

TProxyValue ReadVariable(const QProcessEnvironment& Env, const QString& Scheme)
{
    return ParseProxyValue(RawVariable(Env, Scheme));
}

}  // namespace

QProcessEnvironment VxProxyEnvironment()
{
    // Ten variables looked up by their names, with no text made for those unset (most
    // sessions set none): a copy of the whole environment would cost a run more than
    // its connection does.
    static const char* const Names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                                        "FTP_PROXY",  "all_proxy",  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
    QProcessEnvironment Env;
    for (const char* Name : Names)
        if (qEnvironmentVariableIsSet(Name))
            Env.insert(QLatin1String(Name), qEnvironmentVariable(Name));
    return Env;
}

QString VxProxyVariable(const QProcessEnvironment& Env, const QString& Scheme)
{
    const QString Own = RawVariable(Env, Scheme.toLower());
    return Own.isEmpty() ? RawVariable(Env, QStringLiteral("all")) : Own;
}

bool VxSystemProxyCredentials(const QProcessEnvironment& Env, QString& User, QString& Password)
{
    const QString Text = VxProxyVariable(Env, QStringLiteral("http"));
    if (Text.isEmpty())
        return false;
    const QUrl Url(Text.contains(QLatin1String("://")) ? Text : QLatin1String("http://") + Text);
    if (!Url.isValid() || Url.userName().isEmpty())
        return false;
    User = Url.userName(QUrl::FullyDecoded);
    Password = Url.password(QUrl::FullyDecoded);
    return true;
}

QString VxProxyServerText(const QProcessEnvironment& Env)
{
    const TProxyValue All = ReadVariable(Env, QStringLiteral("all"));
    QString Socks = All.Socks ? All.HostPort : QString();

    static const char* const Protocols[] = {"http", "https", "ftp"};
    QStringList Entries;
    QString Common;
    bool AllSame = true;
    for (const char* Protocol : Protocols) {
        const QString Name = QLatin1String(Protocol);
        TProxyValue V = ReadVariable(Env, Name);
        if (V.Socks) {
            if (Socks.isEmpty())
                Socks = V.HostPort;
            V = {};
        }
        if (V.HostPort.isEmpty() && !All.Socks)
            V = All;
        if (V.HostPort.isEmpty()) {
            AllSame = false;
            continue;
        }
        if (Entries.isEmpty())
            Common = V.HostPort;
        else if (V.HostPort != Common)
            AllSame = false;
        Entries << Name + QLatin1Char('=') + V.HostPort;
    }
    if (AllSame && Socks.isEmpty())
        return Common;
    if (!Socks.isEmpty())
        Entries << QLatin1String("socks=") + Socks;
    return Entries.join(QLatin1Char(';'));
}

bool VxReadSystemProxy(QString& ServerText, bool& Enabled)
{
    const QString Text = VxProxyServerText(VxProxyEnvironment());
    Enabled = !Text.isEmpty();
    if (Text.isEmpty())
        return false;
    ServerText = Text;
    return true;
}
