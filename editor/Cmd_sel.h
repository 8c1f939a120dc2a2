// The choice dialog (@Select): up to twenty choices, each a text and a page of the current book,
// where the choices appear (a layer's area or one placed on the area picker) and an optional
// time limit. OK rebuilds the command's parameters: the used choices numbered from 1 without
// gaps, and nothing else than the keys this dialog writes.
#ifndef EDITOR_CMD_SEL_H
#define EDITOR_CMD_SEL_H

#include <array>
#include <cstdint>
#include <string>

#include "editor/Cmd_dialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QScrollArea;

namespace editor {

inline constexpr int32_t kSelectRows = 20;

class TfrmCmdSelect : public TCommandDialog {
public:
    explicit TfrmCmdSelect(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    void cmbTimeValueDropDown();
    // The choice area on the picker, labelled with the used choices.
    void btnPositionClick();
    void CheckBoxChange();
    void UpdateControls();

    // A row counts when its page list has a page chosen (not "－未使用－").
    bool RowUsed(int32_t row) const;
    // The picker's text: each used choice on a line of its own, in the choices' font.
    std::string PickerLabel() const;

    // The choice area; no control shows it.
    int32_t AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
    int32_t ViewLeft = 0, ViewTop = 0;  // only for the picker's run; never stored

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* pnlSelectList = nullptr;
    std::array<QLineEdit*, kSelectRows> edtSelectText{};  // edtSelectText1 … edtSelectText20
    std::array<QComboBox*, kSelectRows> cmbSelectPage{};  // cmbSelectPage1 … cmbSelectPage20
    QWidget* Panel2 = nullptr;
    QRadioButton* rbAreaFromLayer = nullptr;
    QComboBox* cmbAreaFromLayer = nullptr;
    QRadioButton* rbAreaFromCustom = nullptr;
    QPushButton* btnPosition = nullptr;
    QCheckBox* chkTimeout = nullptr;
    TValueCombo* cmbTimeValue = nullptr;
    QComboBox* cmbTimeUnit = nullptr;
    QCheckBox* chkTimerGauge = nullptr;
};

}  // namespace editor

#endif
