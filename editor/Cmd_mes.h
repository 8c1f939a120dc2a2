// @MessageDraw: the message the player shows, the layer it goes to, whether it appears all at
// once or character by character, and optionally the area the layer moves to.
#ifndef EDITOR_CMD_MES_H
#define EDITOR_CMD_MES_H

#include <cstdint>

#include "editor/Cmd_textdlg.h"

class QAction;
class QCheckBox;
class QMenu;
class QRadioButton;

namespace editor {

class TfrmCmdMessageDraw : public TTextCommandDialog {
public:
    explicit TfrmCmdMessageDraw(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // The area picker on the message text; the area comes back however the picker was closed.
    void btnPositionClick();
    // The layer list changed or the position box was clicked: the position button follows the box.
    void cmbPropertyChange();

    int32_t AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
    int32_t ViewLeft = 0, ViewTop = 0;  // not stored

    QComboBox* cmbSelectLayer = nullptr;
    QRadioButton* rbEffectNone = nullptr;
    QRadioButton* rbEffectChar = nullptr;
    QCheckBox* chkSetPosition = nullptr;
    QPushButton* btnPosition = nullptr;
    // The editor's pop-up menu.
    QMenu* PopupMenu = nullptr;
    QAction* popCut = nullptr;
    QAction* popCopy = nullptr;
    QAction* popPaste = nullptr;
    QAction* popInsertVariable_Value = nullptr;
    QAction* popInsertVariable_String = nullptr;

protected:
    void BeforeRun() override;
    // The pop-up menu's shortcuts while the editor has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace editor

#endif
