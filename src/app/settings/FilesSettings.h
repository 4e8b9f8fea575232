#pragma once

#include "workspace/Workspace.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace corvane {

class ActionEnvironment;
class WindowState;

// The settings window: launch and display preferences, and where the project folder is.
class CorvaneSettings : public QWidget {
    Q_OBJECT

public:
    CorvaneSettings(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                    QWidget *parent = nullptr);

    // Switches the project folder to a location (asking for a folder for a custom one).
    void choose(LibraryLocation location);
    // The move question; returns the user's answer.
    FolderChange confirmMove(const QUrl &folder);
    bool busy() const;

    // Seams for the modal panels, so tests can answer them.
    std::function<std::optional<QUrl>()> chooseFolder;
    std::function<FolderChange(const QUrl &)> askMove;
    std::function<void(const QString &title, const QString &message)> showAlert;

    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *locationPicker() const { return m_location; }

Q_SIGNALS:
    // The sidebar's task count preference changed.
    void showCountsChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildGeneral();
    QWidget *buildFiles();
    void refresh();
    void resizeForTab();
    void setErrorMessage(const QString &message);
    // Symbols and secondary text in the palette's colours, again whenever the palette changes.
    void applyColors();

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_startView = nullptr;
    QCheckBox *m_showInspector = nullptr;
    QCheckBox *m_showCounts = nullptr;
    QCheckBox *m_progress = nullptr;
    QComboBox *m_location = nullptr;
    QWidget *m_failedRow = nullptr;
    QLabel *m_failed = nullptr;
    QLabel *m_failedSymbol = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLabel *m_folder = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_chooseButton = nullptr;
    bool m_refreshing = false;
};

} // namespace corvane
