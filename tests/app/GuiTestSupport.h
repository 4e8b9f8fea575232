#pragma once

// Helpers the GUI tests share: where screenshots go and the dark palette they are also taken in.

#include <QColor>
#include <QDir>
#include <QPalette>
#include <QString>

namespace corvane::testing {

// The file a screenshot of this name is written to, in the build folder.
inline QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(CORVANE_SCREENSHOTS);
    QDir().mkpath(folder);
    return folder + u'/' + name + QStringLiteral(".png");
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

} // namespace corvane::testing
