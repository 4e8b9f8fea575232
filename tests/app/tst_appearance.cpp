/*
 * Tests that the application's appearance follows the desktop's colour-scheme preference, which a
 * portal object sends over a private session bus, and that its dark palette keeps every text
 * readable. Desktop builds the bus, the portal and the appearance objects, and AppWindow opens the
 * real window on a sandboxed sample project. Each test makes its Desktop before its AppWindow, so
 * the window starts under that appearance. The contrast helpers compute ratios from relative
 * luminance, blending translucent text over its background first. tour() photographs each view
 * before and after a live switch, and the last test compares those pictures across windows opened
 * in each scheme.
 */
#include "DesktopPortalStandIn.h"
#include "app/AppAppearance.h"
#include "app/CorvaneApp.h"
#include "app/common/Symbols.h"
#include "app/list/TaskViews.h"
#include "app/palette/PalettePanel.h"
#include "app/settings/FilesSettings.h"
#include "app/window/ContentView.h"
#include "app/window/EditorSheet.h"
#include "support/GuiSupport.h"
#include "support/Sandbox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>

using namespace corvane;
using namespace corvane::testing;

using Scheme = DesktopAppearance::ColorScheme;

namespace {

// Scheme values handed to the portal object; switchTo maps dark and light onto these two.
constexpr uint portalDark = 1;
constexpr uint portalLight = 2;

// The sample project's Remove Old Cabinets, a Ready task with a prerequisite and dependents.
constexpr TaskID removeCabinets = 3;

// Relative luminance: each sRGB channel in 0..1 is linearised (divided by 12.92 up to 0.04045, a
// 2.4 power curve above), then weighted with green heaviest. Black gives 0 and white 1, since the
// weights add up to 1.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// A colour with transparency as it shows on the background.
QColor over(const QColor &color, const QColor &background)
{
    // Plain alpha compositing per channel, and the result is opaque. An alpha of 1 returns the
    // colour unchanged, and an alpha of 0 returns the background.
    const double alpha = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * alpha + background.redF() * (1 - alpha)),
                            float(color.greenF() * alpha + background.greenF() * (1 - alpha)),
                            float(color.blueF() * alpha + background.blueF() * (1 - alpha)));
}

// The ratio runs from 1 (equal luminance) to 21 (white on black: (1 + 0.05) / (0 + 0.05)). The
// text is blended over the background first, so translucent colours are judged as they are drawn.
double contrast(const QColor &text, const QColor &background)
{
    const double a = luminance(over(text, background));
    const double b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The style's own name, under any proxy over it.
QString styleName()
{
    QStyle *style = QApplication::style();
    // Unwraps one proxy level to reach the style it wraps, so the comparison with "fusion" sees
    // the base style's name.
    if (auto *proxy = qobject_cast<QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style->name();
}

// Dark when the pixel 4 px in from the bottom-right corner has an HSL lightness below 128, the
// middle of 0..255. Callers rely on that spot showing window background.
bool isDarkImage(const QImage &image)
{
    // The window's own background at a corner of the image.
    return image.pixelColor(image.width() - 4, image.height() - 4).lightness() < 128;
}

// Where two pictures differ: the bounding box of the differing pixels and how many there are.
QString difference(const QImage &a, const QImage &b)
{
    // An empty result means the two images match pixel for pixel; different sizes are reported
    // without walking any pixels.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    // Both images are converted to one format, so pixel() compares ARGB values rather than
    // format-specific encodings.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    int count = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            if (left.pixel(x, y) != right.pixel(x, y)) {
                // The union with an empty QRect gives the other rect, so the first differing pixel
                // starts the box and each later one widens it.
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
    }
    if (count == 0)
        return {};
    // Example: differences at (10, 5) and (12, 7) report "2 pixels differ in (10, 5) 3×3".
    return QStringLiteral("%1 pixels differ in (%2, %3) %4×%5")
        .arg(count)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

// The real application on a sandboxed sample project, following a stand-in portal on a bus of
// its own, as main() builds it.
struct Desktop {
    // An empty address means no bus daemon could be started for the test.
    PrivateSessionBus bus;
    std::unique_ptr<DesktopPortalStandIn> portal;
    std::unique_ptr<DesktopAppearance> desktop;
    // The appearance is built on desktop, which reads from the portal over the bus, so the
    // destructor releases them in the reverse order.
    std::unique_ptr<AppAppearance> appearance;

    // `scheme` empty: no portal on the bus. Without dbus-daemon (scripts/bootstrap installs it)
    // nothing is built and `isReady` says so.
    explicit Desktop(std::optional<uint> scheme, bool holdAnswers = false)
    {
        // With no bus, every pointer stays null, so isReady() is false and the test fails on that
        // check rather than later.
        if (bus.address().isEmpty())
            return;
        if (scheme) {
            portal = std::make_unique<DesktopPortalStandIn>(bus, *scheme);
            // A portal that could not register on the bus also leaves the fixture unready.
            if (!portal->isRegistered())
                return;
            // When this is set, the portal keeps its replies back until release(), so a test can
            // watch start-up before the answer arrives.
            portal->holdAnswers = holdAnswers;
        }
        // The appearance side uses its own connection named "app", separate from the portal's.
        desktop = std::make_unique<DesktopAppearance>(bus.connect(QStringLiteral("app")));
        appearance = std::make_unique<AppAppearance>(*desktop);
    }
    bool isReady() const { return appearance != nullptr; }
    // Explicit teardown order: first the appearance, then the desktop it was built on, and the
    // portal last.
    ~Desktop()
    {
        appearance.reset();
        desktop.reset();
        portal.reset();
    }
    // Waits up to five seconds for the opening preference query to end. Even with no portal the
    // query must end, which noPortal_windowStaysLight relies on.
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !desktop->isAsking(); }, 5000);
    }
    // Switches the desktop's preference and waits at most a second for the window to follow.
    bool switchTo(bool dark)
    {
        portal->change(dark ? portalDark : portalLight);
        const bool followed = QTest::qWaitFor([&] { return appearance->isDark() == dark; }, 1000);
        // Deferred deletes and other posted events are run, so the next picture is taken from a
        // settled window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return followed;
    }
};

// The real application window on a sandboxed copy of the sample project. It is shown at a fixed
// 1180×720 and made active so that key presses reach it.
struct AppWindow {
    Sandbox sandbox;
    std::unique_ptr<CorvaneApp> app;

    AppWindow()
    {
        // The app reads its settings from the sandbox's settings object.
        app = std::make_unique<CorvaneApp>(sandbox.settings.get());
        window().resize(1180, 720);
        window().show();
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    ~AppWindow() { app.reset(); }

    ContentView &window() const { return app->window(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to the focused widget, or to the window when nothing has focus.
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &window(), key, modifiers);
    }
    PalettePanel *palette() const
    {
        // The panel is reached through the controller the UI holds; any other controller type
        // gives null.
        auto *controller = dynamic_cast<PalettePanelController *>(app->ui().palette());
        return controller ? controller->panel() : nullptr;
    }
    QImage shot() const
    {
        // Pending paint and layout events run first, so the grab shows the current state.
        QApplication::processEvents();
        return window().grab().toImage();
    }
    // The window with a panel or alert drawn where it stands over it.
    QImage shotWith(QWidget *over) const
    {
        QApplication::processEvents();
        QPixmap shot = window().grab();
        QPainter painter(&shot);
        // The panel or alert is its own top-level window, so a grab of the main window leaves it
        // out. Its own grab is painted at its screen offset from the main window.
        painter.drawPixmap(over->geometry().topLeft() - window().geometry().topLeft(), over->grab());
        painter.end();
        return shot.toImage();
    }
};

// Walks the window through every view that draws colours of its own; at each, takes a picture
// in the scheme it is in, switches the desktop to the other scheme, takes another and switches
// back. The pictures come back by name and scheme ("list-dark").
QMap<QString, QImage> tour(Desktop &desktop, AppWindow &w)
{
    QMap<QString, QImage> shots;
    const bool startDark = desktop.appearance->isDark();
    // Takes the view in the starting scheme, switches the desktop, takes it again, then switches
    // back so the next view starts in the original scheme. The suffix names the scheme in force:
    // starting light gives list-light and then list-dark.
    const auto both = [&](const QString &name, const std::function<QImage()> &take) {
        shots[name + (startDark ? QStringLiteral("-dark") : QStringLiteral("-light"))] = take();
        // A failed switch only warns. The picture is still stored, and the final comparison shows
        // the mismatch.
        if (!desktop.switchTo(!startDark))
            qWarning("the window did not follow the desktop");
        shots[name + (startDark ? QStringLiteral("-light") : QStringLiteral("-dark"))] = take();
        if (!desktop.switchTo(startDark))
            qWarning("the window did not follow the desktop back");
    };
    const auto window = [&] { return w.shot(); };

    // Selecting Remove Old Cabinets with the inspector open gives the list, map and board a
    // selection, a prerequisite and dependents to draw.
    w.app->ui().setSelection(removeCabinets);
    w.app->ui().setInspector(true);
    QApplication::processEvents();
    both(QStringLiteral("list"), window);
    w.app->ui().setMode(Mode::map);
    both(QStringLiteral("map"), window);
    w.app->ui().setMode(Mode::board);
    both(QStringLiteral("board"), window);

    // Ctrl+Shift+P opens the command palette; the panel is then awaited as the active window.
    w.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    PalettePanel *panel = w.palette();
    if (panel && QTest::qWaitFor([panel] { return QApplication::activeWindow() == panel; }, 5000)) {
        // Typing filters the palette, so it has results to draw.
        QTest::keyClicks(panel->searchField(), QStringLiteral("in"));
        // The field's clear button fades in.
        QTest::qWait(400);
        both(QStringLiteral("palette"), [&] { return w.shotWith(panel); });
        QTest::keyClick(panel->searchField(), Qt::Key_Escape);
        // Escape closes the palette. Waiting until the main window is active again makes later key
        // clicks go to it.
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &w.window(); }, 5000))
            qWarning("the window did not take the keys back from the palette");
    } else {
        qWarning("the palette did not open");
    }

    w.app->ui().setMode(Mode::list);
    QApplication::processEvents();
    QAbstractItemView *list = w.window().taskViews()->listView();
    list->setFocus();
    QApplication::processEvents();
    // Delete on the selected task opens the confirmation alert, which is found by its object name.
    QTest::keyClick(list, Qt::Key_Delete);
    QMessageBox *box = nullptr;
    if (QTest::qWaitFor(
            [&] {
                box = w.window().findChild<QMessageBox *>(QStringLiteral("confirmation"));
                return box && box->isVisible();
            },
            5000)) {
        both(QStringLiteral("alert"), [&] { return w.shotWith(box); });
        // Cancel keeps the task, so later views show the same project in both runs.
        box->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
    } else {
        qWarning("the confirmation did not open");
    }

    // The new-task sheet is opened through the window's command action rather than through a
    // shortcut.
    w.window().commandAction(LumoCommand::newTask)->trigger();
    EditorSheet *sheet = nullptr;
    if (QTest::qWaitFor(
            [&] {
                sheet = w.window().editorSheet();
                return sheet && sheet->isVisible();
            },
            5000)) {
        both(QStringLiteral("sheet"), [&] { return w.shotWith(sheet); });
        // reject() dismisses the sheet without adding a task.
        sheet->reject();
    } else {
        qWarning("the new task sheet did not open");
    }

    w.app->showSettings();
    CorvaneSettings &settings = w.app->settings();
    if (QTest::qWaitForWindowExposed(&settings)) {
        both(QStringLiteral("settings"), [&] {
            QApplication::processEvents();
            return settings.grab().toImage();
        });
        // Tab 1 is the one recorded under the name settings-files.
        settings.tabs()->setCurrentIndex(1);
        both(QStringLiteral("settings-files"), [&] {
            QApplication::processEvents();
            // The two windows' sandboxes have different names.
            if (auto *folder = settings.findChild<QLabel *>(QStringLiteral("folderPath")))
                folder->setText(QStringLiteral("/home/ada/Documents/Corvane"));
            return settings.grab().toImage();
        });
        settings.close();
    }
    return shots;
}

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void darkPalette_everyTextReads_data();
    void darkPalette_everyTextReads();
    void namedColors_readOnBothPalettes_data();
    void namedColors_readOnBothPalettes();

    void desktopPrefersDark_windowOpensDark_andFollowsASwitchToLight();
    void desktopPrefersLight_windowStaysAsThePlatformDrawsIt();
    void noPortal_windowStaysLight();
    void startUp_doesNotWaitForThePortal();
    void platformWithItsOwnPalette_isLeftAlone();
    void darkWindow_checkBoxEdgesStandOut();

    void everyView_switchesLive_asIfOpenedInThatScheme();
};

// The same style for every test keeps pictures and style checks independent of the platform's
// default style.
void TestAppearance::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A text cursor that blinks would make two pictures of one state differ.
    QApplication::setCursorFlashTime(0);
}

void TestAppearance::cleanup()
{
    // Resets the palette to default and restores Fusion, because a test may have set its own
    // application palette or changed the style.
    QApplication::setPalette(QPalette());
    if (QApplication::style()->name() != QLatin1StringView("fusion"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// Thirteen text/background role pairs in each of the three colour groups give 39 rows, named like
// "active Text on Base".
void TestAppearance::darkPalette_everyTextReads_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("background");
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::Text, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::PlaceholderText, QPalette::Window},
        {QPalette::Link, QPalette::Base},
        {QPalette::Link, QPalette::Window},
        {QPalette::LinkVisited, QPalette::Base},
        {QPalette::BrightText, QPalette::Dark},
    };
    const std::pair<QPalette::ColorGroup, const char *> groups[] = {
        {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const auto &[group, groupName] : groups) {
        for (const auto &[text, background] : pairs) {
            QTest::addRow("%s %s on %s", groupName, roles.valueToKey(text), roles.valueToKey(background))
                << int(group) << int(text) << int(background);
        }
    }
}

void TestAppearance::darkPalette_everyTextReads()
{
    QFETCH(int, group);
    QFETCH(int, text);
    QFETCH(int, background);
    const QPalette palette = AppAppearance::darkPalette();
    const auto colorGroup = QPalette::ColorGroup(group);
    const QColor foreground = palette.color(colorGroup, QPalette::ColorRole(text));
    const QColor behind = palette.color(colorGroup, QPalette::ColorRole(background));
    // The palette must also count as dark by the app's isDark, not only pass the contrast check.
    QVERIFY(isDark(palette));
    const double ratio = contrast(foreground, behind);
    // 4.5:1 is the usual minimum contrast for normal-size text. The message gives both colours and
    // the ratio.
    QVERIFY2(ratio >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1").arg(foreground.name(), behind.name()).arg(ratio, 0, 'f', 2)));
}

// Seven named colours on two palettes, each on Window and Base. Accent is skipped on the light
// palette, so there are 28 − 2 = 26 rows.
void TestAppearance::namedColors_readOnBothPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("background");
    const std::pair<NamedColor, const char *> colors[] = {
        {NamedColor::orange, "orange"}, {NamedColor::blue, "blue"}, {NamedColor::indigo, "indigo"},
        {NamedColor::green, "green"},   {NamedColor::red, "red"},   {NamedColor::secondary, "secondary"},
        {NamedColor::accent, "accent"},
    };
    // The light case is the current style's standard palette.
    const std::pair<QPalette, const char *> palettes[] = {{AppAppearance::darkPalette(), "dark"},
                                                          {QApplication::style()->standardPalette(), "light"}};
    for (const auto &[palette, paletteName] : palettes) {
        for (const auto &[color, colorName] : colors) {
            // The accent colour of the platform's light palette is the platform's own.
            if (color == NamedColor::accent && !isDark(palette))
                continue;
            for (const QPalette::ColorRole background : {QPalette::Window, QPalette::Base}) {
                QTest::addRow("%s %s on %s", paletteName, colorName, background == QPalette::Window ? "window" : "base")
                    << palette << int(color) << int(background);
            }
        }
    }
}

void TestAppearance::namedColors_readOnBothPalettes()
{
    QFETCH(QPalette, palette);
    QFETCH(int, color);
    QFETCH(int, background);
    // namedColor resolves each name against the given palette, so one name can give different
    // colours on dark and light.
    const QColor foreground = namedColor(NamedColor(color), palette);
    const QColor behind = palette.color(QPalette::ColorRole(background));
    const double ratio = contrast(foreground, behind);
    // The message shows the text blended over the background, which is the colour the ratio was
    // computed from.
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                          .arg(over(foreground, behind).name(), behind.name())
                                          .arg(ratio, 0, 'f', 2)));
}

void TestAppearance::desktopPrefersDark_windowOpensDark_andFollowsASwitchToLight()
{
    // The platform palette, taken before any Desktop exists; switching to light must restore
    // exactly this.
    const QPalette platform = QApplication::palette();
    Desktop desktop(portalDark);
    QVERIFY(desktop.isReady());
    QVERIFY(desktop.settle());
    QVERIFY(desktop.appearance->followsDesktop());
    QVERIFY(desktop.appearance->isDark());
    AppWindow w;
    QCOMPARE(styleName(), QStringLiteral("fusion"));
    // The window shows the dark palette's Window colour, not the platform's.
    QCOMPARE(w.window().palette().color(QPalette::Window), AppAppearance::darkPalette().color(QPalette::Window));
    QVERIFY(isDarkImage(w.shot()));

    QVERIFY(desktop.switchTo(false));
    // Going light restores the platform palette instead of installing a light one. A clear
    // AA_SetPalette shows that no palette was set on the application.
    QCOMPARE(QApplication::palette(), platform);
    QVERIFY(!QApplication::testAttribute(Qt::AA_SetPalette));
    QCOMPARE(w.window().palette().color(QPalette::Window), platform.color(QPalette::Window));
    QVERIFY(!isDarkImage(w.shot()));

    // Switching back proves that the open window follows in both directions.
    QVERIFY(desktop.switchTo(true));
    QVERIFY(isDarkImage(w.shot()));
}

void TestAppearance::desktopPrefersLight_windowStaysAsThePlatformDrawsIt()
{
    const QPalette platform = QApplication::palette();
    Desktop desktop(portalLight);
    QVERIFY(desktop.isReady());
    QVERIFY(desktop.settle());
    AppWindow w;
    QVERIFY(!desktop.appearance->isDark());
    QCOMPARE(QApplication::palette(), platform);
    QVERIFY(!QApplication::testAttribute(Qt::AA_SetPalette));
    QVERIFY(!isDarkImage(w.shot()));
}

void TestAppearance::noPortal_windowStaysLight()
{
    const QPalette platform = QApplication::palette();
    Desktop desktop(std::nullopt);
    QVERIFY(desktop.isReady());
    // With no portal, the query is still pending right after construction. settle() then requires
    // it to end, with noPreference as the result.
    QVERIFY(desktop.desktop->isAsking());
    QVERIFY(desktop.settle());
    AppWindow w;
    QCOMPARE(desktop.desktop->colorScheme(), Scheme::noPreference);
    QVERIFY(!desktop.appearance->isDark());
    QCOMPARE(QApplication::palette(), platform);
    QVERIFY(!isDarkImage(w.shot()));
}

void TestAppearance::startUp_doesNotWaitForThePortal()
{
    // The portal answers in this thread and holds its answer: a start-up that waited for it
    // would never get to show the window below.
    Desktop desktop(portalDark, true);
    QVERIFY(desktop.isReady());
    AppWindow w;
    QVERIFY(desktop.desktop->isAsking());
    // Exactly one held reply means the start-up query reached the portal and is waiting on it.
    QTRY_COMPARE(desktop.portal->heldAnswers(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
    // The window is already shown, and light, while the answer is still held.
    QVERIFY(!isDarkImage(w.shot()));

    // The answer, when it comes, still turns the open window dark.
    desktop.portal->release();
    // Polls, because the released reply comes in through the event loop.
    QTRY_VERIFY(desktop.appearance->isDark());
    QVERIFY(isDarkImage(w.shot()));
}

void TestAppearance::platformWithItsOwnPalette_isLeftAlone()
{
    // As a desktop's own Qt integration hands the application its colours.
    QPalette platform = QApplication::style()->standardPalette();
    // Custom Window and Highlight colours that would be overwritten if the app took over on a dark
    // preference.
    platform.setColor(QPalette::Window, QColor(0xe8, 0xe4, 0xdc));
    platform.setColor(QPalette::Highlight, QColor(0x8b, 0x3a, 0x62));
    QApplication::setPalette(platform);
    const QString style = QApplication::style()->name();

    Desktop desktop(portalDark);
    QVERIFY(desktop.isReady());
    QVERIFY(desktop.settle());
    // Once the application palette has been set, the appearance must not follow the desktop.
    QVERIFY(!desktop.appearance->followsDesktop());
    AppWindow w;
    QVERIFY(!desktop.appearance->isDark());
    QCOMPARE(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), platform.color(QPalette::Highlight));
    QCOMPARE(QApplication::style()->name(), style);
    // Two changes after the window has opened. When the desktop reports dark, the palette must
    // still be the platform's.
    desktop.portal->change(portalLight);
    desktop.portal->change(portalDark);
    QTRY_COMPARE(desktop.desktop->colorScheme(), Scheme::dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
}

void TestAppearance::darkWindow_checkBoxEdgesStandOut()
{
    Desktop desktop(portalDark);
    QVERIFY(desktop.isReady());
    QVERIFY(desktop.settle());
    AppWindow w;
    w.app->showSettings();
    auto *box = w.app->settings().findChild<QCheckBox *>(QStringLiteral("showInspectorToggle"));
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(&w.app->settings()));
    QVERIFY(!box->isChecked());
    // The indicator square's rect within the check box, as the style gives it for this box's
    // state.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // The box's own grab, whose coordinates match the indicator rect.
    const QImage image = box->grab().toImage();
    const QColor window = box->palette().color(QPalette::Window);
    // An empty box is only its edge: at 3:1 against the window, as a control's outline should be.
    double strongest = 0;
    // Scans the top two and bottom two pixel rows of the indicator, keeping the highest contrast
    // against the window colour.
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
        for (const int y : {indicator.top(), indicator.top() + 1, indicator.bottom() - 1, indicator.bottom()})
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), window));
    }
    QVERIFY2(strongest >= 3, qPrintable(QString::number(strongest)));
}

void TestAppearance::everyView_switchesLive_asIfOpenedInThatScheme()
{
    // Each view drawn after a live switch must look exactly as it does in a window opened in
    // that scheme: a view that kept a colour from before the switch shows up as a difference.
    QMap<QString, QImage> openedLight;
    {
        // Each run lives in its own scope, so its Desktop and app are gone before the next one
        // opens. The Desktop comes first, so the window opens in that scheme.
        Desktop desktop(portalLight);
        QVERIFY(desktop.isReady());
        QVERIFY(desktop.settle());
        AppWindow w;
        openedLight = tour(desktop, w);
    }
    QMap<QString, QImage> openedDark;
    {
        Desktop desktop(portalDark);
        QVERIFY(desktop.isReady());
        QVERIFY(desktop.settle());
        AppWindow w;
        openedDark = tour(desktop, w);
    }
    // Eight views in two schemes: sixteen names, each looked up in both maps.
    const QStringList views{QStringLiteral("list"),     QStringLiteral("map"),           QStringLiteral("board"),
                            QStringLiteral("palette"),  QStringLiteral("alert"),         QStringLiteral("sheet"),
                            QStringLiteral("settings"), QStringLiteral("settings-files")};
    for (const QString &view : views) {
        for (const QString &scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const QString name = view + u'-' + scheme;
            // A name missing from either map means tour() could not open that view in one of the
            // runs.
            QVERIFY2(openedLight.contains(name) && openedDark.contains(name), qPrintable(name));
            // For list-dark, opened comes from the window that started dark and switched from the
            // one that started light and switched to dark; for light it is the other way round.
            const QImage &opened = scheme == QLatin1StringView("light") ? openedLight[name] : openedDark[name];
            const QImage &switched = scheme == QLatin1StringView("light") ? openedDark[name] : openedLight[name];
            // Both pictures are saved for inspection, the live-switched one with a "-switched"
            // suffix.
            QVERIFY(opened.save(screenshotPath(QStringLiteral("appearance-") + name)));
            QVERIFY(switched.save(screenshotPath(QStringLiteral("appearance-") + name + QStringLiteral("-switched"))));
            // The reference picture must really be in its scheme, so two runs that both failed to
            // switch cannot pass as equal.
            QCOMPARE(isDarkImage(opened), scheme == QLatin1StringView("dark"));
            const QString differs = difference(opened, switched);
            QVERIFY2(differs.isEmpty(), qPrintable(name + QStringLiteral(" after a switch: ") + differs));
        }
    }
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
