/*
 * Helpers for dialogs that place an area with the global area picker frmScreenSet. PickArea copies
 * the controller, the content and the area into the picker, runs it, and copies the area back; the
 * six-int overload wraps the struct version. TAreaCommandDialog clears the picker's record of
 * changes before the dialog runs and applies it only after OK. ReadCoordinates and
 * ChooseExistingPicture check coordinate fields and picture files before they reach the picker or
 * the import.
 */
#include "editor/Cmd_picture.h"

#include <QComboBox>

#include "editor/Cmd_dialog.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Scrn_set.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace editor {

bool TAreaCommandDialog::Execute(core::TZorbelCommand& command) {
    // On Cancel nothing is applied, and the next BeforeRun clears what the picker showed.
    if (!TCommandDialog::Execute(command)) return false;
    if (frmScreenSet != nullptr) frmScreenSet->ApplyChanges();
    return true;
}

void TAreaCommandDialog::BeforeRun() {
    if (frmScreenSet != nullptr) frmScreenSet->ClearChanged();
}

void PickArea(TZorbelCtrl* ctrl, const TPickerContent& content, TPickedArea& area, uint8_t* autoSize) {
    TfrmScreenSet* picker = frmScreenSet;
    if (picker == nullptr) return;
    picker->ZorbelCtrl = ctrl;
    picker->WindowIndex = 0;
    picker->ViewDrag = 0;
    picker->PictureMode = content.PictureMode;
    // Only one of the two fields is set; the other keeps whatever an earlier run left in the
    // shared picker.
    if (content.PictureMode == 1)
        picker->FileName = content.FileName;
    else
        picker->Message = content.Message;
    picker->AutoSize = content.AutoSize;
    picker->DivideX = content.DivideX;
    picker->DivideY = content.DivideY;
    picker->AreaLeft = area.Left;
    picker->AreaTop = area.Top;
    picker->AreaWidth = area.Width;
    picker->AreaHeight = area.Height;
    picker->ViewLeft = area.ViewLeft;
    picker->ViewTop = area.ViewTop;
    picker->Execute();
    // Copied back however the picker was closed, so dragging and then closing the window still
    // moves the area.
    area = {picker->AreaLeft, picker->AreaTop, picker->AreaWidth, picker->AreaHeight, picker->ViewLeft, picker->ViewTop};
    if (autoSize != nullptr) *autoSize = picker->AutoSize;
}

void PickArea(TZorbelCtrl* ctrl, const TPickerContent& content, int32_t& left, int32_t& top, int32_t& width,
              int32_t& height, int32_t& viewLeft, int32_t& viewTop, uint8_t* autoSize) {
    // Bundles the caller's six fields, and the values are copied back in the same order.
    TPickedArea area{left, top, width, height, viewLeft, viewTop};
    PickArea(ctrl, content, area, autoSize);
    left = area.Left;
    top = area.Top;
    width = area.Width;
    height = area.Height;
    viewLeft = area.ViewLeft;
    viewTop = area.ViewTop;
}

bool ReadCoordinates(std::initializer_list<const QComboBox*> fields, std::vector<int32_t>& values) {
    // Cleared first; on failure it holds only the fields read before the bad one.
    values.clear();
    for (const QComboBox* field : fields) {
        int32_t value = 0;
        // Example: "x" or a variable name fails TryStrToInt, while "-5" parses but is refused. The
        // warning is shown once and checking stops there.
        if (!plat::TryStrToInt(TextOf(field), value) || value < 0) {
            plat::Dialogs().MessageDlg(plat::J(kCoordinateWarning), plat::MsgKind::Warning, plat::mbOK);
            return false;
        }
        values.push_back(value);
    }
    return true;
}

std::string ChooseExistingPicture(TZorbelCtrl& ctrl) {
    // When the controller's CheckSaved check fails, nothing is chosen and the result is empty.
    if (!ctrl.CheckSaved()) return {};
    std::filesystem::path picked = plat::Dialogs().OpenFileName("", ctrl.DocumentFolder, plat::J(kPictureFilter));
    if (picked.empty()) return {};
    // Example: a missing "pic" with no extension is retried as "pic.png"; a missing "pic.jpg" is
    // not retried and yields an empty result.
    if (!plat::FileExists(picked) && !picked.has_extension()) picked += ".png";
    if (!plat::FileExists(picked)) return {};
    return ctrl.ImportDataFile(picked);
}

}  // namespace editor
