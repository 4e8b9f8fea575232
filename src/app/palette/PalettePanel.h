#pragma once

#include "app/palette/PalettePanelController.h"
#include "commands/WindowState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QAction;
class QLineEdit;
class QListView;
class QSettings;

namespace corvane {

class PaletteModel;
class PalettePanel;

// The floating command palette: a search field over the list of commands. Typing narrows the
// list, Up and Down move over the enabled commands, Return runs one and Escape closes. While it
// is open it swallows every shortcut, so nothing runs in the window behind it.
class PalettePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 520;
    static constexpr int panelHeight = 340;
    static constexpr int cornerRadius = 16;
    // The panel never sits lower than this below the top of its window.
    static constexpr int maximumTopOffset = 96;

    // `defaults` holds the recently run commands; `parent` is the window that owns the panel.
    PalettePanel(QSettings &defaults, QWidget *parent);
    ~PalettePanel() override;

    // Shows the palette over a window; `run` receives the command the user picks. Does nothing
    // when the window is hidden, is the panel itself or shows a sheet.
    void showOver(QWidget *over, const QList<PaletteItem> &items, std::function<void(LumoCommand)> run);
    // Closes the palette; with `returnFocus` its window becomes the active one again.
    void dismiss(bool returnFocus);
    bool hasPendingRun() const { return static_cast<bool>(m_run); }
    CommandPaletteController &controller() { return m_controller; }

    // Centred on the window, at most 96 points below its top edge, and inside the screen area.
    static QRect placement(const QRect &window, const QRect &screenArea);

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    const QList<PaletteRow> &rows() const;
    int selectedRow() const;
    // Whether the rounded background blends with what lies below (a compositor is running).
    bool isTranslucent() const { return m_translucent && m_composited; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void filter();
    void moveSelection(int step);
    void select(int row);
    void runRow(int row);
    bool handleSearchKey(const QKeyEvent &event);
    void applyColors();
    void applyFonts();
    void updateShape();

    QSettings &m_defaults;
    PalettePanelController m_controller{this};
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QListView *m_list = nullptr;
    PaletteModel *m_model = nullptr;
    QLabel *m_empty = nullptr;
    QObject *m_outsideClicks = nullptr;

    QList<PaletteItem> m_items;
    QList<LumoCommand> m_recent;
    std::function<void(LumoCommand)> m_run;
    QPointer<QWidget> m_parent;
    // An input method is composing text in the search field: keys are its own.
    bool m_composing = false;
    // Deactivation closes the palette only once it has been active in this showing.
    bool m_activated = false;
    // The surface has an alpha channel (decided once, before the window exists) ...
    bool m_translucent = false;
    // ... and a compositor blends it (checked at every showing).
    bool m_composited = false;
};

} // namespace corvane
