/*
 * Builds the editor dialog for a layer-control command. A layer chooser and a refresh box sit on
 * top, above two tabs: one for visibility and loading a picture, and one with three coordinate
 * pairs, each guarded by its own check box. LoadCommand reads every key and SaveCommand writes
 * every key whatever the boxes say; the stored booleans decide which parts apply. ParamaterCheck
 * enables each group's controls from its box, both after a load and on each click. The area button
 * passes the six coordinates to the area picker and writes its result back into the fields as
 * text.
 */
#include "editor/Cmd_lay.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Cmd_picture.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"

namespace editor {

namespace keys = core::cmdkeys::LayerCtrl;

namespace {

}  // namespace

TfrmCmdLayerCtrl::TfrmCmdLayerCtrl(QWidget* owner)
    : TAreaCommandDialog(owner, "frmCmdLayerCtrl", "レイヤーの制御", "help_cmdlayerctrl.htm", TDialogKeys::None) {
    auto* body = new QVBoxLayout(Body);

    Panel3 = Named(new QWidget(Body), "Panel3");
    auto* panel = new QGridLayout(Panel3);
    cmbSelectLayer = Named(new QComboBox(Panel3), "cmbSelectLayer");
    chkScrnRefresh = NewCheck(Panel3, "chkScrnRefresh", "すぐに画面に反映させる");
    panel->addWidget(Caption("対象レイヤー", Panel3), 0, 0);
    panel->addWidget(cmbSelectLayer, 0, 1);
    panel->addWidget(chkScrnRefresh, 1, 0, 1, 2);
    body->addWidget(Panel3);

    PageControl = Named(new QTabWidget(Body), "PageControl");
    body->addWidget(PageControl, 1);

    tabLayerView = Named(new QWidget(PageControl), "tabLayerView");
    auto* view = new QGridLayout(tabLayerView);
    chkViewMode = NewCheck(tabLayerView, "chkViewMode", "レイヤーの表示状態を切り替える");
    auto* showBox = new QWidget(tabLayerView);
    auto* showRow = new QHBoxLayout(showBox);
    rbViewMode_Show = Named(new QRadioButton(QString::fromUtf8("レイヤーを表示する"), showBox), "rbViewMode_Show");
    rbViewMode_Hide = Named(new QRadioButton(QString::fromUtf8("レイヤーを非表示にする"), showBox), "rbViewMode_Hide");
    showRow->addWidget(rbViewMode_Show);
    showRow->addWidget(rbViewMode_Hide);
    chkImageChange = NewCheck(tabLayerView, "chkImageChange", "レイヤーに画像を読み込む");
    edtFileName = Named(new QLineEdit(tabLayerView), "edtFileName");
    btnFileNameSet = Named(new QPushButton(QString::fromUtf8("参照(&S)"), tabLayerView), "btnFileNameSet");
    // Without this, the browse button could become the dialog's default while it has focus, and
    // Enter would open the file chooser instead of closing the dialog.
    btnFileNameSet->setAutoDefault(false);
    view->addWidget(chkViewMode, 0, 0, 1, 3);
    view->addWidget(showBox, 1, 0, 1, 3);
    view->addWidget(chkImageChange, 2, 0, 1, 3);
    view->addWidget(Caption("ファイル名", tabLayerView), 3, 0);
    view->addWidget(edtFileName, 3, 1);
    view->addWidget(btnFileNameSet, 3, 2);
    view->setRowStretch(4, 1);
    PageControl->addTab(tabLayerView, QString::fromUtf8("レイヤー表示設定"));

    tabLayerPos = Named(new QWidget(PageControl), "tabLayerPos");
    auto* pos = new QGridLayout(tabLayerPos);
    // Each value field captures itself in its drop-down handler, so the keypad opens for the field
    // that was actually opened.
    auto value = [this](const char* name) {
        auto* combo = Named(new TValueCombo(tabLayerPos), name);
        combo->OnDropDown = [this, combo] { cmbValueDropDown(combo); };
        return combo;
    };
    chkLayerPos = NewCheck(tabLayerPos, "chkLayerPos", "レイヤー位置を変更する");
    cmbLayerPos_Left = value("cmbLayerPos_Left");
    cmbLayerPos_Top = value("cmbLayerPos_Top");
    chkLayerSize = NewCheck(tabLayerPos, "chkLayerSize", "レイヤーサイズを変更する");
    cmbLayerSize_Width = value("cmbLayerSize_Width");
    cmbLayerSize_Height = value("cmbLayerSize_Height");
    chkViewPos = NewCheck(tabLayerPos, "chkViewPos", "表示範囲内の表示位置を変更する");
    cmbViewPos_Left = value("cmbViewPos_Left");
    cmbViewPos_Top = value("cmbViewPos_Top");
    btnAreaSet = Named(new QPushButton(QString::fromUtf8("表示位置設定画面で設定する(&A)"), tabLayerPos), "btnAreaSet");
    btnAreaSet->setAutoDefault(false);
    // Each entry is laid out as the box on a row spanning four columns, then
    // caption/value/caption/value on the next row. Row therefore advances by two per group: the
    // groups take rows 0 to 5 and the area button lands on row 6.
    const struct {
        QCheckBox* box;
        const char* first;
        TValueCombo* left;
        const char* second;
        TValueCombo* right;
    } groups[] = {{chkLayerPos, "Ｘ座標", cmbLayerPos_Left, "Ｙ座標", cmbLayerPos_Top},
                  {chkLayerSize, "横幅", cmbLayerSize_Width, "縦幅", cmbLayerSize_Height},
                  {chkViewPos, "相対Ｘ座標", cmbViewPos_Left, "相対Ｙ座標", cmbViewPos_Top}};
    int row = 0;
    for (const auto& group : groups) {
        pos->addWidget(group.box, row++, 0, 1, 4);
        pos->addWidget(Caption(group.first, tabLayerPos), row, 0);
        pos->addWidget(group.left, row, 1);
        pos->addWidget(Caption(group.second, tabLayerPos), row, 2);
        pos->addWidget(group.right, row++, 3);
        // clicked fires only on user clicks, not on setChecked. LoadCommand therefore calls
        // ParamaterCheck itself after setting the boxes.
        connect(group.box, &QCheckBox::clicked, this, [this] { ParamaterCheck(); });
    }
    pos->addWidget(btnAreaSet, row, 0, 1, 4);
    PageControl->addTab(tabLayerPos, QString::fromUtf8("レイヤー位置設定"));

    connect(chkViewMode, &QCheckBox::clicked, this, [this] { ParamaterCheck(); });
    connect(chkImageChange, &QCheckBox::clicked, this, [this] { ParamaterCheck(); });
    connect(btnFileNameSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnFileNameSetClick(); }); });
    connect(btnAreaSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnAreaSetClick(); }); });
}

void TfrmCmdLayerCtrl::BeforeRun() {
    // Every run opens on the visibility tab, whichever tab was showing when the dialog last
    // closed.
    PageControl->setCurrentWidget(tabLayerView);
    TAreaCommandDialog::BeforeRun();
}

void TfrmCmdLayerCtrl::LoadCommand(const core::TZorbelCommand& command) {
    // The layer list is filled before the stored name is selected; otherwise ComboSelectText would
    // have nothing to match.
    FillCombo(cmbSelectLayer, LayerNames(ZorbelCtrl));
    ComboSelectText(cmbSelectLayer, command.ReadString(keys::Name, keys::NameDefault));
    chkScrnRefresh->setChecked(command.ReadBool(keys::ScrnRefresh, keys::ScrnRefreshDefault));
    chkViewMode->setChecked(command.ReadBool(keys::VisibleChange, keys::VisibleChangeDefault));
    // The two radio buttons share one parent widget and are therefore mutually exclusive. A false
    // stored value checks Hide, so exactly one is always set after a load.
    if (command.ReadBool(keys::VisibleShow, keys::VisibleShowDefault))
        rbViewMode_Show->setChecked(true);
    else
        rbViewMode_Hide->setChecked(true);
    chkImageChange->setChecked(command.ReadBool(keys::ImageChange, keys::ImageChangeDefault));
    // An empty name rather than the player's "Clear": the author picks a file or types the word.
    SetTextOf(edtFileName, command.ReadString(keys::ImageFileName, ""));
    chkLayerPos->setChecked(command.ReadBool(keys::PosChange, keys::PosChangeDefault));
    // Coordinate defaults are the text "0", because the fields hold text and may contain more than
    // plain numbers.
    SetTextOf(cmbLayerPos_Left, command.ReadString(keys::PosLeft, "0"));
    SetTextOf(cmbLayerPos_Top, command.ReadString(keys::PosTop, "0"));
    chkLayerSize->setChecked(command.ReadBool(keys::SizeChange, keys::SizeChangeDefault));
    SetTextOf(cmbLayerSize_Width, command.ReadString(keys::SizeWidth, "0"));
    SetTextOf(cmbLayerSize_Height, command.ReadString(keys::SizeHeight, "0"));
    chkViewPos->setChecked(command.ReadBool(keys::ViewPosChange, keys::ViewPosChangeDefault));
    SetTextOf(cmbViewPos_Left, command.ReadString(keys::ViewPosLeft, "0"));
    SetTextOf(cmbViewPos_Top, command.ReadString(keys::ViewPosTop, "0"));
    // Brings the enabled states in line with the boxes just loaded, since setChecked emits no
    // clicked signal.
    ParamaterCheck();
}

// Values are written even for unticked groups, so an author who unticks a box keeps the numbers in
// the command for later.
void TfrmCmdLayerCtrl::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::Name, ComboGetText(cmbSelectLayer));
    command.WriteBool(keys::ScrnRefresh, chkScrnRefresh->isChecked());
    command.WriteBool(keys::VisibleChange, chkViewMode->isChecked());
    command.WriteBool(keys::VisibleShow, rbViewMode_Show->isChecked());
    command.WriteBool(keys::ImageChange, chkImageChange->isChecked());
    command.WriteString(keys::ImageFileName, TextOf(edtFileName));
    command.WriteBool(keys::PosChange, chkLayerPos->isChecked());
    command.WriteString(keys::PosLeft, TextOf(cmbLayerPos_Left));
    command.WriteString(keys::PosTop, TextOf(cmbLayerPos_Top));
    command.WriteBool(keys::SizeChange, chkLayerSize->isChecked());
    command.WriteString(keys::SizeWidth, TextOf(cmbLayerSize_Width));
    command.WriteString(keys::SizeHeight, TextOf(cmbLayerSize_Height));
    command.WriteBool(keys::ViewPosChange, chkViewPos->isChecked());
    command.WriteString(keys::ViewPosLeft, TextOf(cmbViewPos_Left));
    command.WriteString(keys::ViewPosTop, TextOf(cmbViewPos_Top));
}

// The result depends only on the five check boxes, so this can be called at any time in any order.
// Each group is enabled only when its box is ticked.
void TfrmCmdLayerCtrl::ParamaterCheck() {
    const bool view = chkViewMode->isChecked();
    rbViewMode_Show->setEnabled(view);
    rbViewMode_Hide->setEnabled(view);
    const bool image = chkImageChange->isChecked();
    edtFileName->setEnabled(image);
    btnFileNameSet->setEnabled(image);
    const bool position = chkLayerPos->isChecked();
    cmbLayerPos_Left->setEnabled(position);
    cmbLayerPos_Top->setEnabled(position);
    const bool size = chkLayerSize->isChecked();
    cmbLayerSize_Width->setEnabled(size);
    cmbLayerSize_Height->setEnabled(size);
    const bool offset = chkViewPos->isChecked();
    cmbViewPos_Left->setEnabled(offset);
    cmbViewPos_Top->setEnabled(offset);
}

void TfrmCmdLayerCtrl::btnFileNameSetClick() {
    // With no controller there is no project to choose a picture from, so the button does nothing.
    if (ZorbelCtrl == nullptr) return;
    const std::string name = ChooseExistingPicture(*ZorbelCtrl);
    // An empty result, such as a cancelled chooser, leaves the typed name as it was.
    if (!name.empty()) SetTextOf(edtFileName, name);
}

void TfrmCmdLayerCtrl::cmbValueDropDown(QComboBox* combo) { PopupKeypad(combo, 1, ZorbelCtrl); }

void TfrmCmdLayerCtrl::btnAreaSetClick() {
    std::vector<int32_t> v;
    // The six fields are read into v in the order listed. When ReadCoordinates returns false the
    // picker is not opened and nothing changes.
    if (!ReadCoordinates({cmbLayerPos_Left, cmbLayerPos_Top, cmbLayerSize_Width, cmbLayerSize_Height, cmbViewPos_Left,
                          cmbViewPos_Top},
                         v))
        return;
    TPickedArea area{v[0], v[1], v[2], v[3], v[4], v[5]};
    TPickerContent content;
    content.FileName = TextOf(edtFileName);
    // With a file name, the picker receives the file with PictureMode and AutoSize both set to 1.
    if (!content.FileName.empty()) {
        content.PictureMode = 1;
        content.AutoSize = 1;
    } else {
        // A layer without a picture has nothing to scroll.
        area.ViewLeft = area.ViewTop = 0;
    }
    // PickArea works on area in place, and all six fields are then overwritten with its values,
    // including those of unticked groups. For example, with no file, fields of 10, 20, 300, 200, 5
    // and 5 start the picker at view 0, 0.
    PickArea(ZorbelCtrl, content, area);
    SetTextOf(cmbLayerPos_Left, plat::IntToStr(area.Left));
    SetTextOf(cmbLayerPos_Top, plat::IntToStr(area.Top));
    SetTextOf(cmbLayerSize_Width, plat::IntToStr(area.Width));
    SetTextOf(cmbLayerSize_Height, plat::IntToStr(area.Height));
    SetTextOf(cmbViewPos_Left, plat::IntToStr(area.ViewLeft));
    SetTextOf(cmbViewPos_Top, plat::IntToStr(area.ViewTop));
}

}  // namespace editor
