#pragma once

// Helpers the GUI tests share: where screenshots go, how they are taken, the dark palette they
// are also taken in and a scope that applies it.

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QTest>
#include <QWidget>

// Functions that only write pictures for a person to judge run in the tests labelled
// "screenshots" (which set CORVANE_SCREENSHOT_RUN) and skip in every other run.
#define CORVANE_SCREENSHOTS_ONLY()                                                                                     \
    do {                                                                                                               \
        if (qEnvironmentVariableIsEmpty("CORVANE_SCREENSHOT_RUN"))                                                     \
            QSKIP("Writes screenshots only: run by the tests labelled “screenshots”");                                 \
    } while (false)

namespace corvane::testing {

// The file a screenshot of this name is written to, in the build folder.
inline QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(CORVANE_SCREENSHOTS);
    QDir().mkpath(folder);
    return folder + u'/' + name + QStringLiteral(".png");
}

// Saves a picture of the widget as it is drawn now under that name.
inline void saveScreenshot(QWidget &widget, const QString &name)
{
    QApplication::processEvents();
    QVERIFY2(widget.grab().save(screenshotPath(name)), qPrintable(name));
}

// A complete dark palette, as a dark desktop theme hands one to the application.
inline QPalette darkPalette()
{
    QPalette palette;
    const QColor window(30, 30, 32);
    const QColor base(36, 36, 38);
    const QColor text(235, 235, 240);
    const QColor disabled(120, 120, 125);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(64, 156, 255));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(70, 70, 72));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 62));
    palette.setColor(QPalette::Mid, QColor(45, 45, 47));
    palette.setColor(QPalette::Dark, QColor(20, 20, 22));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return palette;
}

// The application's palette replaced for one scope, as a desktop switching themes does.
class PaletteScope {
public:
    explicit PaletteScope(const QPalette &palette) : m_saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
        QApplication::processEvents();
    }
    ~PaletteScope()
    {
        QApplication::setPalette(m_saved);
        QApplication::processEvents();
    }
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;

private:
    QPalette m_saved;
};

} // namespace corvane::testing
