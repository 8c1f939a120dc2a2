// The variable chooser of the text dialogs: a modal list of variable names; the chosen name,
// bare, or an empty text when the author cancelled.
#ifndef EDITOR_FLAG_SEL_H
#define EDITOR_FLAG_SEL_H

#include <QDialog>
#include <string>

#include "core/var_ctrl.h"

class QListWidget;
class QPushButton;

namespace editor {

class TfrmFlagSelect : public QDialog {
public:
    explicit TfrmFlagSelect(QWidget* owner);

    std::string SelectValueVariable();
    std::string SelectStringVariable();
    void lstVariableListClick();
    void btnOKClick();

    core::TVariableCtrl* VariableCtrl = nullptr;  // not owned

    QListWidget* lstVariableList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::string Select(const plat::TStringList& names);
};

}  // namespace editor

#endif
