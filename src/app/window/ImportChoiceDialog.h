#pragma once

#include "commands/ImportReview.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace corvane {

// The window-modal sheet that asks which projects of a Taskwarrior file that names several to
// import; each chosen one becomes a project of its own.
class ImportChoiceDialog : public QDialog {
    Q_OBJECT

public:
    ImportChoiceDialog(const ImportReview &review, QWidget *parent);

    const ImportReview &review() const { return m_review; }
    // The indices of the checked projects, in the file's order.
    QList<qsizetype> chosen() const;
    QListWidget *projectList() const { return m_list; }
    QPushButton *importButton() const { return m_import; }

private:
    ImportReview m_review;
    QListWidget *m_list;
    QPushButton *m_import;
};

} // namespace corvane
