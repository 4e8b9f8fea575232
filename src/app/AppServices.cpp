/*
 * Each override forwards to a hook the application or a test fills in, and does nothing or returns
 * null when that hook is unset. keyWindow falls back to the main window when no window is active.
 * keyWindowHasSheet looks for a visible modal dialog among that window's children. The two address
 * functions return build-time macros, which are empty when the build defines none.
 */
#include "app/AppServices.h"

#include <QApplication>
#include <QDialog>

#ifndef CORVANE_FEEDBACK_URL
// An empty address opens nothing, because the Help menu opens only valid, absolute URLs.
#define CORVANE_FEEDBACK_URL ""
#endif
#ifndef CORVANE_MORE_APPS_URL
#define CORVANE_MORE_APPS_URL ""
#endif

namespace corvane {

void AppEnvironment::openSettings()
{
    if (showSettings)
        showSettings();
}

void AppEnvironment::revealFile(const QUrl &file)
{
    if (reveal)
        reveal(file);
}

QObject *AppEnvironment::keyWindow() const
{
    QWidget *active = QApplication::activeWindow();
    if (active)
        return active->window();
    // Without a window manager (offscreen, some test sessions) nothing is ever active; the
    // main window stands in while it is visible.
    return mainWindow && mainWindow->isVisible() ? mainWindow.data() : nullptr;
}

bool AppEnvironment::keyWindowHasSheet() const
{
    const QObject *key = keyWindow();
    const auto *window = qobject_cast<const QWidget *>(key);
    if (!window)
        return false;
    // findChildren searches recursively, so a modal dialog parented to any descendant widget also
    // counts.
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog *dialog) {
        return dialog->isVisible() && dialog->windowModality() != Qt::NonModal;
    });
}

CommandPaletteController *AppEnvironment::makePalette()
{
    return paletteFactory ? paletteFactory() : nullptr;
}

QString feedbackAddress()
{
    return QString::fromUtf8(CORVANE_FEEDBACK_URL);
}

QString moreAppsAddress()
{
    return QString::fromUtf8(CORVANE_MORE_APPS_URL);
}

} // namespace corvane
