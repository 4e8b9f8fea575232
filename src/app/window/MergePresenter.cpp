/*
 * Watches the workspace's pending merges and opens a merge sheet, one at a time, for the first
 * merge that has conflicts and has not been put off. present first runs on a zero-delay timer
 * after construction, then again on each change of merges or error. While a modal widget or a
 * workspace error is up, it retries after 400 ms through a single queued timer. When a sheet
 * finishes it is deleted later and present runs again.
 */
#include "app/window/MergePresenter.h"

#include "app/window/MergeSheet.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace corvane {

MergePresenter::MergePresenter(Workspace &workspace, QWidget *host)
    : QObject(host), m_workspace(workspace), m_host(host)
{
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & (Workspace::Field::merges | Workspace::Field::error))
            present();
    });
    // Deferred with a zero timer, so the first check runs after construction has returned.
    QTimer::singleShot(0, this, &MergePresenter::present);
}

MergePresenter::~MergePresenter()
{
    m_workspace.disconnect(this);
}

void MergePresenter::present()
{
    if (!m_host || m_sheet)
        return;
    for (const PendingMerge &merge : m_workspace.pendingMerges()) {
        if (merge.deferred || !merge.merge.hasConflicts())
            continue;
        // One sheet at a time: another sheet, an alert or the palette goes first.
        if (QApplication::activeModalWidget() || m_workspace.error()) {
            // The flag keeps at most one retry timer pending, however often present is called.
            if (!m_retryQueued) {
                m_retryQueued = true;
                QTimer::singleShot(400, this, [this] {
                    m_retryQueued = false;
                    present();
                });
            }
            return;
        }
        showMerge(merge.projectID);
        return;
    }
}

void MergePresenter::showMerge(const QUuid &projectID)
{
    const PendingMerge *merge = m_workspace.pendingMerge(projectID);
    if (!merge || !m_host || m_sheet)
        return;
    m_sheet = new MergeSheet(*merge, m_workspace, m_host);
    MergeSheet *sheet = m_sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        // Cleared only while it still points to this sheet.
        if (m_sheet == sheet)
            m_sheet = nullptr;
        // Another project's copy may be waiting too.
        QTimer::singleShot(0, this, &MergePresenter::present);
    });
    sheet->open();
}

} // namespace corvane
