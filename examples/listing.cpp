// Lists a remote FTP directory, or a local one, with all its subdirectories.
//
//     example_listing ftp://user:password@host[:port]/dir [MASK]
//     example_listing /some/directory [MASK]
#include <vedidoredo/vxidir.h>

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    const QStringList Args = App.arguments();
    if (Args.size() < 2 || Args.size() > 3) {
        std::fprintf(stderr, "usage: example_listing URL-OR-DIRECTORY [MASK]\n");
        return 64;
    }

    TVxRemoteFiles Files;
    const QUrl Url(Args.at(1));
    if (Url.scheme().toLower() == QLatin1String("ftp")) {
        Files.SetService(isFTP);
        Files.SetHost(Url.host());
        if (Url.port() > 0)
            Files.SetPort(Url.port());
        Files.SetUser(Url.userName());
        Files.SetPassword(Url.password());
        Files.SetDirectory(Url.path());  // empty: the root
    } else {
        Files.SetService(isNetwork);
        Files.SetDirectory(Args.at(1));
    }
    if (Args.size() == 3)
        Files.SetWildCard(Args.at(2));  // a Windows-style mask; the default "*.*" lists all
    Files.SetSubFolders(true);

    const bool Ok = Files.Execute();
    for (const QString& Line : Files.FileList())
        std::printf("%s\n", qPrintable(Line));
    if (!Ok)
        std::fprintf(stderr, "listing failed: %s\n", qPrintable(Files.LastError()));
    else if (Files.Status() == isNotFound)
        std::fprintf(stderr, "nothing listed\n");
    return Ok ? 0 : 1;
}
