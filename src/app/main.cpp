#include "app/AppAppearance.h"
#include "app/CorvaneApp.h"
#include "app/SingleInstance.h"
#include "app/common/AppIcon.h"
#include "app/window/ContentView.h"
#include "cli/CommandLine.h"
#include "updates/UpdateService.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[])
{
    // A verb runs the command line, before anything of the window exists: no display is needed.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (corvane::cli::wantsCommandLine(arguments))
        return corvane::cli::main(argc, argv);

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setDesktopFileName(QStringLiteral("corvane"));
    QApplication::setWindowIcon(corvane::appIcon());

    // The only arguments are files to open; a running Corvane opens them in its window.
    const QStringList files = corvane::SingleInstance::filesFromArguments(QApplication::arguments().mid(1));
    corvane::SingleInstance instance(QStringLiteral("corvane"));
    if (!instance.tryBecomePrimary()) {
        if (instance.forward(files))
            return 0;
        // The running one may have just quit: take its place.
        if (!instance.tryBecomePrimary())
            return 1;
    }

    // Asked before the window is built, so the answer is usually in before its first paint; it is
    // never waited for.
    corvane::DesktopAppearance desktopAppearance;
    corvane::AppAppearance appearance(desktopAppearance);

    QSettings settings;
    // Linux updates through its package manager.
    corvane::NoUpdateService updates;
    corvane::CorvaneApp app(&settings, &updates);
    QObject::connect(&instance, &corvane::SingleInstance::filesRequested, &application,
                     [&app](const QStringList &paths) { app.openFiles(paths); });
    // The main window is the application: closing it ends the process, whatever else is open,
    // so a later launch never forwards its files to a process without a window.
    QObject::connect(&app.window(), &corvane::ContentView::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    app.window().show();
    if (!files.isEmpty())
        app.openFiles(files);
    updates.start();
    return application.exec();
}
