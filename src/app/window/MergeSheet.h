#pragma once

#include "model/GraphMerge.h"

#include <QDialog>
#include <QHash>
#include <QUuid>

class QButtonGroup;
class QPushButton;

namespace corvane {

struct PendingMerge;
class Workspace;

// "Changes Made on Two Devices": each task both devices changed differently, with both values,
// and which one to keep. Merge writes the project with the choices as one undo step; Later leaves
// the project and its conflict copy as they are.
class MergeSheet : public QDialog {
    Q_OBJECT

public:
    MergeSheet(const PendingMerge &merge, Workspace &workspace, QWidget *parent = nullptr);

    const QUuid &projectID() const { return m_projectID; }
    // The side chosen for each conflicting task, as the merge counts sides.
    QHash<TaskID, MergeSide> choices() const;
    QPushButton *mergeButton() const { return m_merge; }
    QPushButton *laterButton() const { return m_later; }

    static QString heading();
    static QString keepThisDevice();
    static QString keepOtherDevice();

private:
    Workspace &m_workspace;
    QUuid m_projectID;
    bool m_copyIsThisDevice = false;
    QHash<TaskID, QButtonGroup *> m_groups;
    QPushButton *m_merge = nullptr;
    QPushButton *m_later = nullptr;
};

} // namespace corvane
