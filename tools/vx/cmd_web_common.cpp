#include "cmd_web_common.h"

#include "VxConsole.h"
#include "VxOptionReader.h"

#include <vedidoredo/platform/VxException.h>

#include <QUrl>

namespace vxweb {

std::vector<vx::Option> ConnectionOptions()
{
    return {{"--proxy", "HOST[:PORT]"}, {"--proxy-user", "U"}, {"--proxy-password", "P"},
            {"--cacert", "FILE"},      {"--timeout", "SECONDS"}};
}

Options ReadConnectionOptions(const vx::OptionReader& R)
{
    Options O;
    O.ProxyUser = R.Value("--proxy-user");
    O.ProxyPassword = R.Value("--proxy-password");
    O.CaFile = R.Value("--cacert");
    O.TimeoutMs = R.TimeoutMs(DefaultTimeoutSeconds);
    if (R.Has("--proxy")) {
        O.Proxy = vx::ParseHostPort(R.Value("--proxy"), 0, QStringLiteral("--proxy"));
        O.UseProxy = true;
    }
    return O;
}

bool ConfigureConnection(TVxCustomWebComponent* C, const Options& O, QString& Error)
{
    if (!O.CaFile.isEmpty() && !VxInetAddTrustedCertificates(O.CaFile)) {
        Error = QStringLiteral("cannot read the CA file %1").arg(O.CaFile);
        return false;
    }
    C->SetTimeout(O.TimeoutMs);
    if (O.UseProxy) {
        C->Proxy()->SetServer(O.Proxy.Host);
        C->Proxy()->SetPort(O.Proxy.Port);
        C->Proxy()->SetUseProxy(true);
    }
    if (!O.ProxyUser.isEmpty())
        C->Proxy()->SetUser(O.ProxyUser);
    if (!O.ProxyPassword.isEmpty())
        C->Proxy()->SetPassword(O.ProxyPassword);
    return true;
}

Options Parse(const QStringList& Args, const QStringList& Extras, std::vector<vx::Option> Own)
{
    std::vector<vx::Option> Declared = ConnectionOptions();
    Declared.insert(Declared.end(), {{"--user", "U"}, {"--password", "P"}});
    if (Extras.contains(QStringLiteral("--mask")))
        Declared.push_back({"--mask", "M"});
    if (Extras.contains(QStringLiteral("--resume")))
        Declared.push_back({"--resume"});
    if (Extras.contains(QStringLiteral("-r")))
        Declared.push_back({"-r|--recursive"});
    if (Extras.contains(QStringLiteral("--json")))
        Declared.push_back({"--json"});
    Declared.insert(Declared.end(), Own.begin(), Own.end());
    auto Reader = std::make_shared<const vx::OptionReader>(Args, std::move(Declared));
    const vx::OptionReader& R = *Reader;
    Options O = ReadConnectionOptions(R);
    O.Reader = std::move(Reader);
    O.User = R.Value("--user");
    O.Password = R.Value("--password");
    if (Extras.contains(QStringLiteral("--mask")))
        O.Mask = R.Value("--mask");
    O.Resume = Extras.contains(QStringLiteral("--resume")) && R.Has("--resume");
    O.Recursive = Extras.contains(QStringLiteral("-r")) && R.Has("-r");
    O.Json = Extras.contains(QStringLiteral("--json")) && R.Has("--json");
    if (R.Positional().isEmpty())
        throw vx::UsageError{QStringLiteral("a URL or a path is needed")};
    O.Target = R.Positional(0);
    O.Rest = R.Positional().mid(1);
    return O;
}

bool Configure(TVxCustomWebComponent* C, const Options& O, QString& Error)
{
    if (!ConfigureConnection(C, O, Error))
        return false;
    // A scheme of one letter is a drive letter: the target is a path then, as it is
    // without any scheme.
    const QUrl Url(O.Target);
    try {
        C->SetUrl(Url.scheme().size() > 1 ? Url : QUrl::fromLocalFile(O.Target));
    } catch (const EVxError& E) {
        Error = E.Message();
        return false;
    }
    if (!O.User.isEmpty())
        C->SetUser(O.User);
    if (!O.Password.isEmpty())
        C->SetPassword(O.Password);
    return true;
}

void ShowProgress(TVxCustomWebComponent* C, const QString& Title)
{
    C->StatusDialog()->SetEnabled(true);
    C->StatusDialog()->SetTitle(Title);
}

void SetUpUpdater(TVxCustomWebUpdater* C, const Options& O, const QString& Title)
{
    QString Error;
    if (!Configure(C, O, Error))
        throw vx::UsageError{Error};
    ShowProgress(C, Title);
}

bool RunUpdater(TVxCustomWebUpdater* C, const Options& O)
{
    if (!C->Execute()) {
        vx::PrintError(QStringLiteral("%1: failed%2").arg(Shown(O.Target), Reason(C)));
        return false;
    }
    if (C->Status() == isNotFound) {
        vx::PrintError(QStringLiteral("%1: not found%2").arg(Shown(O.Target), Reason(C)));
        return false;
    }
    return true;
}

QString Shown(const QString& Target)
{
    // By the text alone, so that a URL that does not parse keeps its password to itself
    // as well: "scheme://user:password@host..." loses ":password".
    const qsizetype Start = Target.indexOf(QLatin1String("://"));
    if (Start < 0)
        return Target;
    const qsizetype AuthorityEnd = Target.indexOf(QLatin1Char('/'), Start + 3);
    const QString Authority = Target.mid(Start + 3, AuthorityEnd < 0 ? -1 : AuthorityEnd - Start - 3);
    const qsizetype At = Authority.lastIndexOf(QLatin1Char('@'));
    const qsizetype Colon = At < 0 ? -1 : Authority.left(At).indexOf(QLatin1Char(':'));
    if (Colon < 0)
        return Target;
    return Target.left(Start + 3) + Authority.left(Colon) + Authority.mid(At) +
           (AuthorityEnd < 0 ? QString() : Target.mid(AuthorityEnd));
}

QString Reason(const TVxCustomWebComponent* C)
{
    return C->LastError().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(C->LastError());
}

}  // namespace vxweb
