// The value keypad: a borderless pop-up under an editable combo box that types digits or a
// numeric variable into it. One keypad serves every dialog; it forgets its target and falls
// back to digits only whenever it closes, so a caller that sets no mode gets digits only.
#ifndef EDITOR_FRMVALUE_H
#define EDITOR_FRMVALUE_H

#include <QWidget>
#include <array>
#include <cstdint>

class QComboBox;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace editor {

class TZorbelCtrl;

class TfrmValueEdit : public QWidget {
public:
    explicit TfrmValueEdit(QWidget* parent = nullptr);

    // Shows the keypad's digits right under the control, which it then types into.
    void Popup(QComboBox* control);

    void spdbtnValueClick(int tag);
    void spdbtnClearClick();
    // The list of numeric variables (only with a controller).
    void spdbtnVariableClick();
    // The clicked name replaces the target's text, between percent signs.
    void lstVariableClick(int row);
    // Losing activation: forgets the target, digits only again, hidden.
    void FormDeactivate();

    QComboBox* Target = nullptr;        // none while hidden
    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned; for the variable list
    uint8_t Mode = 0;                   // 0 digits, 1 and declared variables, 2 and system ones

    QStackedWidget* Notebook = nullptr;
    QWidget* Calc = nullptr;
    QWidget* Variable = nullptr;
    std::array<QToolButton*, 10> spdbtnValue{};  // by tag: "０" … "９"
    QToolButton* spdbtnClear = nullptr;
    QToolButton* spdbtnVariable = nullptr;
    QListWidget* lstVariable = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
};

// The keypad of the running editor, created at start-up (TSharedForms); none before.
extern TfrmValueEdit* frmValueEdit;

}  // namespace editor

#endif
