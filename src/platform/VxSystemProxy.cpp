#include <vedidoredo/platform/VxSystemProxy.h>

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

TProxyValue ReadVariable(const QProcessEnvironment& Env, const QString& LowerName)
{
    for (const QString& Name : {LowerName, LowerName.toUpper()}) {
        const TProxyValue V = ParseProxyValue(Env.value(Name));
        if (!V.HostPort.isEmpty())
            return V;
    }
    return {};
}

}  // namespace

QString VxProxyServerText(const QProcessEnvironment& Env)
{
    const TProxyValue All = ReadVariable(Env, QStringLiteral("all_proxy"));
    QString Socks = All.Socks ? All.HostPort : QString();

    static const char* const Protocols[] = {"http", "https", "ftp"};
    QStringList Entries;
    QString Common;
    bool AllSame = true;
    for (const char* Protocol : Protocols) {
        const QString Name = QLatin1String(Protocol);
        TProxyValue V = ReadVariable(Env, Name + QLatin1String("_proxy"));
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
    const QString Text = VxProxyServerText(QProcessEnvironment::systemEnvironment());
    Enabled = !Text.isEmpty();
    if (Text.isEmpty())
        return false;
    ServerText = Text;
    return true;
}
