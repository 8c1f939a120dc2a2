/*
 * Edits a graphic draw command: the picture file, whether the screen updates at once and with
 * which effect, the target layer, and whether the layer moves. The layer's area, view offset and
 * auto-size flag have no fields of their own: LoadCommand keeps them in members, btnPositionClick
 * changes them through the area picker, and SaveCommand writes them back. UpdateControls enables
 * the effect controls and the position button from the check boxes. LoadCommand ends with it
 * because setChecked does not emit clicked. With TDialogKeys::None, neither Enter nor Escape
 * presses a button.
 */
#include "editor/Cmd_grf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Cmd_picture.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"

namespace editor {

namespace keys = core::cmdkeys::GraphicDraw;

namespace {

// Shown in the order of keys::EffectTypeWords.
constexpr std::array<const char*, 11> kEffectItems{"エフェクトを使用しない", "フェードイン", "カーテン（左）",
                                                   "カーテン（上）", "ランダムパネル", "モザイク", "ウェーブ",
                                                   "ズームアップ", "ズームダウン", "ブラインド", "正方形ブロック"};

}  // namespace

TfrmCmdGraphicDraw::TfrmCmdGraphicDraw(QWidget* owner)
    : TAreaCommandDialog(owner, "frmCmdGraphicDraw", "グラフィックの表示", "help_cmdgraphic.htm", TDialogKeys::None) {
    auto* grid = new QGridLayout(Body);
    edtFileName = Named(new QLineEdit(Body), "edtFileName");
    btnFileNameSet = Named(new QPushButton(QString::fromUtf8("参照(&S)"), Body), "btnFileNameSet");
    btnFileNameSet->setAutoDefault(false);
    chkScrnRefresh = Named(new QCheckBox(QString::fromUtf8("すぐに画面へ反映させる"), Body), "chkScrnRefresh");
    cmbEffect = Named(new QComboBox(Body), "cmbEffect");
    std::vector<std::string> effects;
    // The items come from kEffectItems in order, so item i stands for keys::EffectTypeWords[i] on
    // both load and save.
    for (const char* item : kEffectItems) effects.push_back(plat::J(item));
    FillCombo(cmbEffect, effects);
    chkEffectAreaLimit = Named(new QCheckBox(QString::fromUtf8("レイヤーの表示範囲のみ、表示効果を適用する"), Body),
                               "chkEffectAreaLimit");
    cmbSelectLayer = Named(new QComboBox(Body), "cmbSelectLayer");
    chkSetPosition = Named(new QCheckBox(QString::fromUtf8("レイヤーの位置を変更する"), Body), "chkSetPosition");
    btnPosition = Named(new QPushButton(QString::fromUtf8("位置設定"), Body), "btnPosition");
    btnPosition->setAutoDefault(false);

    grid->addWidget(Caption("ファイル名", Body), 0, 0);
    grid->addWidget(edtFileName, 0, 1);
    grid->addWidget(btnFileNameSet, 0, 2);
    grid->addWidget(chkScrnRefresh, 1, 0, 1, 3);
    grid->addWidget(Caption("表示効果", Body), 2, 0);
    grid->addWidget(cmbEffect, 2, 1, 1, 2);
    grid->addWidget(chkEffectAreaLimit, 3, 0, 1, 3);
    grid->addWidget(Caption("表示先レイヤー名", Body), 4, 0);
    grid->addWidget(cmbSelectLayer, 4, 1, 1, 2);
    grid->addWidget(chkSetPosition, 5, 0, 1, 2);
    grid->addWidget(btnPosition, 5, 2);

    connect(btnFileNameSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnFileNameSetClick(); }); });
    connect(btnPosition, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnPositionClick(); }); });
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { edtFileNameChange(); });
    connect(chkScrnRefresh, &QCheckBox::clicked, this, [this] { chkEffectTypeRefresh(); });
    connect(cmbEffect, &QComboBox::currentIndexChanged, this, [this] { chkEffectTypeRefresh(); });
    connect(chkSetPosition, &QCheckBox::clicked, this, [this] { chkSetPositionClick(); });
}

void TfrmCmdGraphicDraw::LoadCommand(const core::TZorbelCommand& command) {
    // The layer list is filled before the stored layer is selected. A name not in the list leaves
    // no selection, and an empty layer name is then saved.
    FillCombo(cmbSelectLayer, LayerNames(ZorbelCtrl));
    SetTextOf(edtFileName, command.ReadString(keys::FileName, keys::FileNameDefault));
    chkScrnRefresh->setChecked(command.ReadBool(keys::ScrnRefresh, keys::ScrnRefreshDefault));
    cmbEffect->setCurrentIndex(
        WordIndex(keys::EffectTypeWords, command.ReadString(keys::EffectType, keys::EffectTypeDefault), 0));
    chkEffectAreaLimit->setChecked(command.ReadBool(keys::EffectAreaLimit, keys::EffectAreaLimitDefault));
    ComboSelectText(cmbSelectLayer, command.ReadString(keys::Layer, keys::LayerDefault()));
    chkSetPosition->setChecked(command.ReadBool(keys::LayerMove, keys::LayerMoveDefault));
    // These seven values pass through unchanged unless the author uses the position button.
    AreaLeft = command.ReadInteger(keys::AreaLeft, keys::AreaDefault);
    AreaTop = command.ReadInteger(keys::AreaTop, keys::AreaDefault);
    AreaWidth = command.ReadInteger(keys::AreaWidth, keys::AreaDefault);
    AreaHeight = command.ReadInteger(keys::AreaHeight, keys::AreaDefault);
    ViewLeft = command.ReadInteger(keys::AreaViewLeft, keys::AreaDefault);
    ViewTop = command.ReadInteger(keys::AreaViewTop, keys::AreaDefault);
    AutoSize = command.ReadBool(keys::AutoSize, keys::AutoSizeDefault);
    UpdateControls();
}

void TfrmCmdGraphicDraw::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::FileName, TextOf(edtFileName));
    command.WriteBool(keys::ScrnRefresh, chkScrnRefresh->isChecked());
    const int effect = cmbEffect->currentIndex();
    // An index outside the word list, including -1 when nothing is selected, saves as no effect.
    const bool known = effect >= 0 && effect < static_cast<int>(keys::EffectTypeWords.size());
    command.WriteString(keys::EffectType, known ? keys::EffectTypeWords[static_cast<size_t>(effect)] : keys::EffectTypeNone);
    command.WriteBool(keys::EffectAreaLimit, chkEffectAreaLimit->isChecked());
    command.WriteString(keys::Layer, ComboGetText(cmbSelectLayer));
    command.WriteBool(keys::LayerMove, chkSetPosition->isChecked());
    command.WriteInteger(keys::AreaLeft, AreaLeft);
    command.WriteInteger(keys::AreaTop, AreaTop);
    command.WriteInteger(keys::AreaWidth, AreaWidth);
    command.WriteInteger(keys::AreaHeight, AreaHeight);
    command.WriteInteger(keys::AreaViewLeft, ViewLeft);
    command.WriteInteger(keys::AreaViewTop, ViewTop);
    command.WriteBool(keys::AutoSize, AutoSize);
}

void TfrmCmdGraphicDraw::btnFileNameSetClick() {
    if (ZorbelCtrl == nullptr) return;
    const std::string name = ChooseDataFile(*ZorbelCtrl, kPictureFilter);
    if (!name.empty()) SetTextOf(edtFileName, name);
}

void TfrmCmdGraphicDraw::btnPositionClick() {
    // Without a controller, or when CheckSaved fails, the picker does not open and the stored area
    // stays.
    if (ZorbelCtrl == nullptr || !ZorbelCtrl->CheckSaved()) return;
    TPickerContent content;
    content.PictureMode = 1;
    content.FileName = TextOf(edtFileName);
    content.AutoSize = AutoSize ? 1 : 0;
    // autoSize goes to PickArea by address and is read back afterwards, so a change the picker
    // makes to auto-sizing is kept.
    uint8_t autoSize = content.AutoSize;
    PickArea(ZorbelCtrl, content, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop, &autoSize);
    AutoSize = autoSize != 0;
    UpdateControls();
}

void TfrmCmdGraphicDraw::edtFileNameChange() { UpdateControls(); }
void TfrmCmdGraphicDraw::chkEffectTypeRefresh() { UpdateControls(); }
void TfrmCmdGraphicDraw::chkSetPositionClick() { UpdateControls(); }

void TfrmCmdGraphicDraw::UpdateControls() {
    const bool refresh = chkScrnRefresh->isChecked();
    cmbEffect->setEnabled(refresh);
    // The area limit is enabled only with immediate refresh and an effect other than item 0,
    // "エフェクトを使用しない". Its checked state is still saved while it is disabled.
    chkEffectAreaLimit->setEnabled(refresh && cmbEffect->currentIndex() > 0);
    // The position button depends only on the move box; the file name plays no part in it.
    btnPosition->setEnabled(chkSetPosition->isChecked());
}

}  // namespace editor
