// `vx ls URL-OR-DIR`: lists a remote FTP directory or a local one.
#include "VxRegistry.h"
#include "cmd_web_common.h"

#include <vedidoredo/vxidir.h>

#include <cstdio>

namespace {

void Say(const QString& Text)
{
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
}

int RunLs(const QStringList& Args)
{
    const vxweb::Options O = vxweb::Parse(Args, {QStringLiteral("--mask"), QStringLiteral("-r")});
    if (!O.Error.isEmpty() || !O.Rest.isEmpty()) {
        Say(QStringLiteral("vx ls: %1").arg(O.Error.isEmpty() ? QStringLiteral("one URL or directory, please")
                                                               : O.Error));
        Say(QStringLiteral("usage: vx ls URL-OR-DIR [--mask M] [-r] [--user U] [--password P] [--timeout S]"));
        return 64;
    }
    TVxRemoteFiles L;
    QString Error;
    const QString Dir = vxweb::Configure(&L, O, Error);
    if (Dir.isEmpty()) {
        Say(QStringLiteral("vx ls: ") + Error);
        return 64;
    }
    L.SetDirectory(Dir);
    if (!O.Mask.isEmpty())
        L.SetWildCard(O.Mask);
    L.SetSubFolders(O.Recursive);
    try {
        L.Execute();
    } catch (const std::exception& E) {
        Say(QStringLiteral("vx ls: ") + QString::fromUtf8(E.what()));
        return 2;
    }
    for (const QString& Line : L.FileList())
        std::printf("%s\n", Line.toUtf8().constData());
    std::fflush(stdout);
    switch (L.Status()) {
    case isFinished:
        return 0;
    case isNotFound:
        Say(QStringLiteral("vx ls: %1: nothing listed%2").arg(O.Target, vxweb::Reason(&L)));
        return 3;
    default:
        Say(QStringLiteral("vx ls: %1: failed%2").arg(O.Target, vxweb::Reason(&L)));
        return 1;
    }
}

}  // namespace

VX_REGISTER_COMMAND("ls",
                    "ls URL-OR-DIR [--mask M] [-r] [--user U] [--password P]  list an FTP directory "
                    "(ftp://user:password@host/dir) or a local one; -r with every subdirectory",
                    RunLs)
