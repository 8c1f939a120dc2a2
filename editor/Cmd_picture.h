// What the picture, layer and overlay-item dialogs share: placing an area with the shared area
// picker, reading the coordinate fields handed to it, and picking a picture file.
#ifndef EDITOR_CMD_PICTURE_H
#define EDITOR_CMD_PICTURE_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/Cmd_dialog.h"

class QComboBox;

namespace editor {

class TZorbelCtrl;

// A dialog whose area picker may place a picture: what the picker showed joins the picker's
// background only when the dialog closes with OK.
class TAreaCommandDialog : public TCommandDialog {
public:
    using TCommandDialog::TCommandDialog;
    bool Execute(core::TZorbelCommand& command);

protected:
    // Forgets what earlier picker runs showed; a dialog that overrides it calls it first.
    void BeforeRun() override;
};

// The open dialog's filter of every picture choice (Qt's syntax, UTF-8).
inline constexpr char kPictureFilter[] = "画像ファイル (*.png);;全てのファイル (*.*)";
// Shown when the picker is asked for while a coordinate field holds no plain number.
inline constexpr char kCoordinateWarning[] = "表示座標／範囲に変数が含まれている場合は設定できません";

// The placement the picker reads and gives back.
struct TPickedArea {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t ViewLeft = 0, ViewTop = 0;
};

// What the picker shows: picture mode 1 the picture FileName cut into DivideX × DivideY cells,
// mode 2 the text Message.
struct TPickerContent {
    uint8_t PictureMode = 2;
    std::string FileName;
    std::string Message;
    uint8_t AutoSize = 0;
    int32_t DivideX = 1, DivideY = 1;
};

// Runs the shared picker on the main screen with dragging moving the area. area goes in and
// takes the picker's values back however the picker was closed, so its close box keeps what was
// dragged. autoSize (when given) goes back likewise. Nothing happens without a picker.
void PickArea(TZorbelCtrl* ctrl, const TPickerContent& content, TPickedArea& area, uint8_t* autoSize = nullptr);
// The same for a dialog that keeps the six values in fields of its own.
void PickArea(TZorbelCtrl* ctrl, const TPickerContent& content, int32_t& left, int32_t& top, int32_t& width,
              int32_t& height, int32_t& viewLeft, int32_t& viewTop, uint8_t* autoSize = nullptr);

// The fields' texts as integers. False after the coordinate warning when one of them holds a
// variable, another non-number or a negative number; the picker cannot show such a place.
bool ReadCoordinates(std::initializer_list<const QComboBox*> fields, std::vector<int32_t>& values);

// The "参照(&S)" button of a layer's picture: as ChooseDataFile, but a picked file that does not
// exist (a name typed without ".png" is tried with it) brings nothing. The bare name, or empty.
std::string ChooseExistingPicture(TZorbelCtrl& ctrl);

}  // namespace editor

#endif
