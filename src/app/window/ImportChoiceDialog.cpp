/*
 * Lets the user pick which plans of an import review to bring in, as one checkable row per plan,
 * all checked at first. Rows follow the order of review.plans, so chosen() returns plan indices.
 * The Import button is disabled whenever no row is checked. Accepting only closes the dialog; the
 * choice is read afterwards through chosen().
 */
#include "app/window/ImportChoiceDialog.h"

#include "app/common/Symbols.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

ImportChoiceDialog::ImportChoiceDialog(const ImportReview &review, QWidget *parent)
    : QDialog(parent), m_review(review), m_list(new QListWidget(this)), m_import(nullptr)
{
    setObjectName(QStringLiteral("importChoice"));
    setWindowTitle(tr("Import Taskwarrior Projects"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(440);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *heading = new QLabel(tr("Import Taskwarrior Projects"), this);
    heading->setObjectName(QStringLiteral("importChoiceHeading"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.1);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto *explanation = new QLabel(this);
    explanation->setObjectName(QStringLiteral("importChoiceExplanation"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    // The second placeholder is the plan count; a file with three plans reads "holds tasks of 3
    // projects".
    explanation->setText(tr("“%1” holds tasks of %2 projects. Each project you choose is imported as a project of "
                            "its own.")
                             .arg(review.fileName)
                             .arg(review.plans.size()));
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette()));
    explanation->setPalette(secondary);
    layout->addWidget(explanation);

    m_list->setObjectName(QStringLiteral("importChoiceProjects"));
    m_list->setAccessibleName(tr("Projects to import"));
    // Rows are ticked, never selected, so chosen() depends on check state alone.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(true);
    // Rows with room around the text, easy to tick.
    const QSize rowSize(0, m_list->fontMetrics().height() + 12);
    // A width of 0 leaves the row width to the list; each row's height is the font height plus 12
    // px.
    for (const ImportedPlan &plan : review.plans) {
        const qsizetype count = plan.graph.tasks.size();
        // For example, 1 gives "1 task", while 0 and 5 give "0 tasks" and "5 tasks".
        const QString tasks = count == 1 ? tr("1 task") : tr("%1 tasks").arg(count);
        auto *item = new QListWidgetItem(tr("%1 — %2").arg(plan.name, tasks), m_list);
        // Enabled and checkable only, so a row can be ticked but not selected or edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setSizeHint(rowSize);
    }
    // Tall enough for a handful of projects without scrolling, never taller than the screen needs.
    const int rows = int(std::min<qsizetype>(review.plans.size(), 8));
    // The list shows up to eight rows without scrolling: three plans give three rows, twenty plans
    // give eight, and no plans leave only the frame on both sides.
    m_list->setFixedHeight(rowSize.height() * rows + 2 * m_list->frameWidth());
    layout->addWidget(m_list);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("importChoiceCancel"));
    // Import starts enabled, since every row starts checked. It is re-evaluated on each item
    // change, which covers ticking, through the connection below. That connection is made after
    // the rows exist, so building them triggers no checks.
    m_import = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(QStringLiteral("importChoiceConfirm"));
    m_import->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Nothing checked, nothing to import.
    connect(m_list, &QListWidget::itemChanged, this, [this] { m_import->setEnabled(!chosen().isEmpty()); });
}

QList<qsizetype> ImportChoiceDialog::chosen() const
{
    QList<qsizetype> indices;
    // Indices come out in ascending row order, one per checked row.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked)
            indices.append(row);
    }
    return indices;
}

} // namespace corvane
