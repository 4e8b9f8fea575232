#pragma once

#include "app/window/MergeSheet.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

class QWidget;

namespace corvane {

class Workspace;

// Shows "Changes Made on Two Devices" for a conflict copy the workspace could not merge by itself,
// once no other sheet or alert is up, and again when the user asks for a project's waiting merge.
class MergePresenter : public QObject {
    Q_OBJECT

public:
    MergePresenter(Workspace &workspace, QWidget *host);
    ~MergePresenter() override;

    MergeSheet *sheet() const { return m_sheet; }
    // Opens the sheet for the project's waiting merge, even one put off with Later.
    void showMerge(const QUuid &projectID);

private:
    void present();

    Workspace &m_workspace;
    QPointer<QWidget> m_host;
    QPointer<MergeSheet> m_sheet;
    bool m_retryQueued = false;
};

} // namespace corvane
