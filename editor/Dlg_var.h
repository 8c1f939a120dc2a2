// The variables dialog: the document's numeric and string variable declarations (head blocks
// "ValueFlag" and "StringFlag"), added, renamed and deleted one at a time and written into the
// document at once.
#ifndef EDITOR_DLG_VAR_H
#define EDITOR_DLG_VAR_H

#include <QDialog>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;
class QPushButton;
class QTabBar;

namespace editor {

class TZorbelCtrl;

// True when the document can hold the name as a declaration and commands can name it between
// their signs, and the dialog can list it again: not empty, no "=", "%", "$" or "/" (a name
// holding "/" is listed only in its scoped form, or not at all), no control character, and not
// beginning with "<" after blanks (the line would read as a block tag).
bool IsVariableName(std::string_view name);
// IsVariableName, telling the user in an error box why a name is refused.
bool CheckVariableName(const std::string& name);

class TfrmVariableSet : public QDialog {
public:
    explicit TfrmVariableSet(QWidget* owner);

    // Nothing without a controller; else fills the list and runs the dialog.
    void Execute();
    void UpdateList();

    void TabControlChange();
    void btnVariableAddClick();
    void btnVariablePropertyClick();
    void btnVariableDeleteClick();
    void btnCloseClick();
    void btnHelpClick();

    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned
    QTabBar* TabControl = nullptr;
    QListWidget* lstVariableList = nullptr;
    QPushButton* btnVariableAdd = nullptr;
    QPushButton* btnVariableProperty = nullptr;
    QPushButton* btnVariableDelete = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;

private:
    bool NumericTab() const;
    // The declared name of the selected row (with the "/" a scoped name is listed without);
    // false when no row is selected.
    bool SelectedName(std::string& declared, std::string& shown) const;
    void Declare(const std::string& name);
    void Undeclare(const std::string& name);
};

}  // namespace editor

#endif
