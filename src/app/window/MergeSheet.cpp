/*
 * Shows the tasks of one conflicting merge side by side, this device's version against the other
 * device's, with a pair of radio buttons for each task and a row for each field that differs. When
 * the conflict copy was written on this device, the constructor swaps the merge's ours and theirs,
 * so the left column is always this device. Merge passes the per-task choices to the workspace's
 * completeMerge; Later, or closing the dialog any other way, defers the merge. choices maps the
 * radio ids back to the merge's own sides.
 */
#include "app/window/MergeSheet.h"

#include "app/common/Symbols.h"
#include "workspace/Workspace.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Button-group ids of the two radio buttons; choices reads them back through checkedId.
constexpr int thisDeviceId = 0;
constexpr int otherDeviceId = 1;

struct FieldText {
    TaskField field;
    QString label;
};

// An unset or empty note reads as no notes and an unset in-progress flag as not in progress.
// Position shows x and y rounded to whole numbers in the locale's format, so 12.6 and 3.2 give
// "13, 3".
QString valueText(const TaskItem &task, TaskField field)
{
    switch (field) {
    case TaskField::title:
        return task.title;
    case TaskField::note:
        return task.note && !task.note->isEmpty() ? *task.note : MergeSheet::tr("No notes");
    case TaskField::done:
        return task.done ? MergeSheet::tr("Completed") : MergeSheet::tr("Not completed");
    case TaskField::inProgress:
        return task.inProgress.value_or(false) ? MergeSheet::tr("In Progress") : MergeSheet::tr("Not in progress");
    case TaskField::color:
        return task.color.toUpper();
    case TaskField::position:
        return MergeSheet::tr("%1, %2").arg(QLocale().toString(task.x, 'f', 0), QLocale().toString(task.y, 'f', 0));
    }
    // Reached only for a field value outside the listed cases, which yields an empty string.
    return {};
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    // The secondary colour is taken from the parent's palette, so the parent must not be null.
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, parent->palette()));
    label->setPalette(palette);
    return label;
}

QLabel *valueLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps task text from being read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(160);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

QString MergeSheet::heading()
{
    return tr("Changes Made on Two Devices");
}

QString MergeSheet::keepThisDevice()
{
    return tr("Keep This Device’s");
}

QString MergeSheet::keepOtherDevice()
{
    return tr("Keep the Other Device’s");
}

MergeSheet::MergeSheet(const PendingMerge &merge, Workspace &workspace, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_projectID(merge.projectID), m_copyIsThisDevice(merge.copyIsThisDevice)
{
    setObjectName(QStringLiteral("mergeSheet"));
    setWindowTitle(heading());
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *title = new QLabel(heading(), this);
    title->setObjectName(QStringLiteral("mergeHeading"));
    QFont headingFont = title->font();
    headingFont.setWeight(QFont::DemiBold);
    // The heading is 10% larger than the dialog font: 10 pt becomes 11 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.1);
    title->setFont(headingFont);
    layout->addWidget(title);

    const int count = int(merge.merge.conflicts.size());
    // With no conflicts, the message asks to merge the whole copy and no task list is shown.
    auto *message = new QLabel(
        count > 0 ? tr("“%1” was changed on this device and on another one. Everything else is merged; for each task "
                       "below, choose which version to keep.")
                        .arg(merge.file.name)
                  : tr("“%1” was changed on this device and on another one. Merge the other device’s changes into it?")
                        .arg(merge.file.name),
        this);
    message->setObjectName(QStringLiteral("mergeMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);

    // Field rows appear in this order, and only for fields flagged in a conflict.
    const FieldText fields[] = {
        {TaskField::title, tr("Title")}, {TaskField::note, tr("Notes")},
        {TaskField::done, tr("Status")}, {TaskField::inProgress, tr("Progress")},
        {TaskField::color, tr("Color")}, {TaskField::position, tr("Position on Map")},
    };

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("mergeTasks"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const TaskConflict &conflict : merge.merge.conflicts) {
        // Which of the two versions this device wrote.
        const TaskItem &mine = m_copyIsThisDevice ? conflict.theirs : conflict.ours;
        const TaskItem &other = m_copyIsThisDevice ? conflict.ours : conflict.theirs;

        auto *box = new QFrame(list);
        box->setObjectName(QStringLiteral("mergeTask"));
        box->setFrameShape(QFrame::StyledPanel);
        box->setAutoFillBackground(true);
        box->setBackgroundRole(QPalette::AlternateBase);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(12, 10, 12, 10);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(6);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);

        auto *name = new QLabel(mine.title, box);
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        grid->addWidget(name, 0, 0, 1, 3);

        auto *group = new QButtonGroup(box);
        auto *keepMine = new QRadioButton(keepThisDevice(), box);
        keepMine->setObjectName(QStringLiteral("keepThisDevice"));
        keepMine->setAccessibleName(keepThisDevice());
        keepMine->setAccessibleDescription(mine.title);
        // This device's version is preselected, so pressing Merge without changes keeps every
        // local version.
        keepMine->setChecked(true);
        auto *keepOther = new QRadioButton(keepOtherDevice(), box);
        keepOther->setObjectName(QStringLiteral("keepOtherDevice"));
        keepOther->setAccessibleName(keepOtherDevice());
        keepOther->setAccessibleDescription(mine.title);
        group->addButton(keepMine, thisDeviceId);
        group->addButton(keepOther, otherDeviceId);
        grid->addWidget(keepMine, 1, 1);
        grid->addWidget(keepOther, 1, 2);
        // Keyed by task id. A repeated id replaces the earlier group, so choices reports one side
        // per task.
        m_groups.insert(conflict.id, group);

        // Row 0 holds the name and row 1 the radio buttons; field rows start at 2.
        int row = 2;
        for (const FieldText &field : fields) {
            // conflict.fields is tested as a flag set; a field that is not flagged gets no row.
            if (!(conflict.fields & field.field))
                continue;
            grid->addWidget(secondaryLabel(field.label, box), row, 0, Qt::AlignLeft | Qt::AlignTop);
            QLabel *mineValue = valueLabel(valueText(mine, field.field), box);
            mineValue->setObjectName(QStringLiteral("thisDeviceValue"));
            QLabel *otherValue = valueLabel(valueText(other, field.field), box);
            otherValue->setObjectName(QStringLiteral("otherDeviceValue"));
            grid->addWidget(mineValue, row, 1);
            grid->addWidget(otherValue, row, 2);
            ++row;
        }
        rows->addWidget(box);
    }
    rows->addStretch();

    if (count > 0) {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("mergeScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        // As tall as the tasks need, up to a comfortable height.
        scroll->setMinimumHeight(qMin(list->sizeHint().height(), 380));
        layout->addWidget(scroll, 1);
    } else {
        // The list was created without a parent, so it is deleted here when it is not used.
        delete list;
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_later = new QPushButton(tr("Later"), this);
    m_later->setObjectName(QStringLiteral("mergeLater"));
    // Later is not auto-default, so Return goes to Merge.
    m_later->setAutoDefault(false);
    m_merge = new QPushButton(tr("Merge"), this);
    m_merge->setObjectName(QStringLiteral("mergeConfirm"));
    m_merge->setDefault(true);
    buttons->addWidget(m_later);
    buttons->addWidget(m_merge);
    layout->addLayout(buttons);

    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_merge, &QPushButton::clicked, this, &QDialog::accept);
    // finished is emitted for accept, reject and close alike; any result other than Accepted,
    // Escape included, defers the merge.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            m_workspace.completeMerge(m_projectID, choices());
        else
            m_workspace.deferMerge(m_projectID);
    });
}

QHash<TaskID, MergeSide> MergeSheet::choices() const
{
    // The merge's own sides: ours is the project's file, theirs the conflict copy.
    const MergeSide thisDevice = m_copyIsThisDevice ? MergeSide::theirs : MergeSide::ours;
    const MergeSide otherDevice = m_copyIsThisDevice ? MergeSide::ours : MergeSide::theirs;
    QHash<TaskID, MergeSide> result;
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        result.insert(it.key(), (*it)->checkedId() == otherDeviceId ? otherDevice : thisDevice);
    return result;
}

} // namespace corvane
