/// \file
/// The user's system proxy settings, as the operating system keeps them. On Linux and
/// other POSIX systems that is the proxy environment of the session, read by one rule
/// for the whole library, the rule libcurl follows (VxProxyVariable): for a scheme,
/// `<scheme>_proxy`, then its upper-case form except HTTP_PROXY (a CGI program finds a
/// request's "Proxy:" header there), then all_proxy, then ALL_PROXY; an empty variable
/// counts as unset. no_proxy (or NO_PROXY) "*" turns every proxy off.
#pragma once

#include <vedidoredo/VxGlobal.h>

#include <QProcessEnvironment>
#include <QString>

/// The proxy variables of the running process (the *_proxy and no_proxy variables in
/// both cases), which the functions below read, without the rest of the environment.
VX_CORE_EXPORT QProcessEnvironment VxProxyEnvironment();

/// The value of the variable that names the proxy for Scheme ("http", "https", "ftp"),
/// as it is written; empty when none is set.
VX_CORE_EXPORT QString VxProxyVariable(const QProcessEnvironment& Env, const QString& Scheme);

/// The login written into the HTTP proxy's variable (http_proxy=http://user:secret@host:port),
/// percent-decoded. False, and nothing set, when the variable carries no user name.
VX_CORE_EXPORT bool VxSystemProxyCredentials(const QProcessEnvironment& Env, QString& User,
                                             QString& Password);

/// The proxy server text of Env in the per-protocol form "http=host:port;https=host:port;
/// ftp=host:port;socks=host:port", or a single "host:port" when HTTP, HTTPS and FTP all
/// use the same proxy and no SOCKS proxy is set. Schemes, user names, passwords and
/// paths are left out; a proxy without a port gives "host" alone. Each protocol's
/// variable is found by VxProxyVariable (all_proxy fills the protocols that have none
/// of their own); a variable whose scheme is socks* names the SOCKS proxy
/// instead. Empty variables and values without a host count as unset. Empty when no
/// proxy is set.
VX_CORE_EXPORT QString VxProxyServerText(const QProcessEnvironment& Env);

/// Reads the running process's proxy environment. Enabled is always set: true when a
/// proxy is configured. ServerText is set, and true returned, only when there is a
/// server text; otherwise ServerText is left as it was.
VX_CORE_EXPORT bool VxReadSystemProxy(QString& ServerText, bool& Enabled);
