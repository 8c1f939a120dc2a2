/*
 * Builds the @Select dialog: twenty rows of choice text and target page in a scroll area, with the
 * area and time-limit controls below them. LoadCommand fills every row's page list with a leading
 * unused entry followed by the current book's pages, so list index 0 marks an empty row for
 * RowUsed. SaveCommand clears the parameters and writes the used rows renumbered from 1, then
 * either the layer name or the four area numbers, then the time settings. The area numbers live
 * only in fields: LoadCommand sets them and btnPositionClick hands them to PickArea.
 * UpdateControls keeps the enabled state in step with the radio buttons and the time-limit box.
 */
#include "editor/Cmd_sel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Cmd_picture.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"

namespace editor {

namespace {

namespace keys = core::cmdkeys::Select;

// Entry 0 of every page list and the default a missing page key reads as, so a row with no stored
// page loads with this entry selected and counts as unused.
constexpr char kUnused[] = "－未使用－";

}  // namespace

TfrmCmdSelect::TfrmCmdSelect(QWidget* owner)
    : TCommandDialog(owner, "frmCmdSelect", "選択肢の表示", "help_cmdselect.htm", TDialogKeys::None) {
    auto* layout = new QVBoxLayout(Body);
    layout->setContentsMargins(0, 0, 0, 0);

    ScrollBox1 = Named(new QScrollArea(Body), "ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    pnlSelectList = Named(new QWidget(), "pnlSelectList");
    auto* rows = new QGridLayout(pnlSelectList);
    rows->addWidget(Caption("選択メッセージ", pnlSelectList), 0, 1);
    rows->addWidget(Caption("移動先のページ", pnlSelectList), 0, 2);
    // Each row gets a number label, a text edit and a page list, named with the 1-based row
    // number: row index 0 gives edtSelectText1 and cmbSelectPage1.
    for (int32_t row = 0; row < kSelectRows; ++row) {
        const QString number = QString::number(row + 1);
        rows->addWidget(new QLabel(number, pnlSelectList), row + 1, 0);
        auto* edit = new QLineEdit(pnlSelectList);
        edit->setObjectName(QStringLiteral("edtSelectText") + number);
        auto* combo = new QComboBox(pnlSelectList);
        combo->setObjectName(QStringLiteral("cmbSelectPage") + number);
        combo->setMinimumContentsLength(12);
        rows->addWidget(edit, row + 1, 1);
        rows->addWidget(combo, row + 1, 2);
        edtSelectText[static_cast<size_t>(row)] = edit;
        cmbSelectPage[static_cast<size_t>(row)] = combo;
    }
    // The text column takes two parts of the spare width for every one part the page column takes.
    rows->setColumnStretch(1, 2);
    rows->setColumnStretch(2, 1);
    ScrollBox1->setWidget(pnlSelectList);
    layout->addWidget(ScrollBox1, 1);

    Panel2 = Named(new QWidget(Body), "Panel2");
    auto* panel = new QGridLayout(Panel2);
    panel->setContentsMargins(0, 0, 0, 0);
    rbAreaFromLayer = Named(new QRadioButton(QString::fromUtf8("表示範囲を既存レイヤーのサイズに合わせる"), Panel2), "rbAreaFromLayer");
    cmbAreaFromLayer = Named(new QComboBox(Panel2), "cmbAreaFromLayer");
    cmbAreaFromLayer->setEditable(true);
    rbAreaFromCustom = Named(new QRadioButton(QString::fromUtf8("表示範囲を指定する"), Panel2), "rbAreaFromCustom");
    btnPosition = Named(new QPushButton(QString::fromUtf8("表示範囲の設定"), Panel2), "btnPosition");
    // Not auto-default, so pressing Enter in the dialog does not open the area picker.
    btnPosition->setAutoDefault(false);
    panel->addWidget(rbAreaFromLayer, 0, 0);
    panel->addWidget(cmbAreaFromLayer, 0, 1);
    panel->addWidget(rbAreaFromCustom, 1, 0);
    panel->addWidget(btnPosition, 1, 1);

    chkTimeout = Named(new QCheckBox(QString::fromUtf8("選択までの時間を制限する"), Panel2), "chkTimeout");
    panel->addWidget(chkTimeout, 2, 0, 1, 2);
    auto* time = new QHBoxLayout();
    cmbTimeValue = Named(new TValueCombo(Panel2), "cmbTimeValue");
    cmbTimeUnit = Named(new QComboBox(Panel2), "cmbTimeUnit");
    cmbTimeUnit->addItem(QString::fromUtf8("秒"));
    cmbTimeUnit->addItem(QString::fromUtf8("ミリ秒"));
    chkTimerGauge = Named(new QCheckBox(QString::fromUtf8("カウントダウンタイマーを表示する"), Panel2), "chkTimerGauge");
    time->addSpacing(20);
    time->addWidget(cmbTimeValue);
    time->addWidget(cmbTimeUnit);
    time->addWidget(chkTimerGauge);
    time->addStretch(1);
    panel->addLayout(time, 3, 0, 1, 2);
    layout->addWidget(Panel2);

    cmbTimeValue->OnDropDown = [this] { cmbTimeValueDropDown(); };
    connect(btnPosition, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnPositionClick(); }); });
    // clicked fires only on user clicks and not on setChecked, so LoadCommand refreshes the
    // enabled state itself by calling UpdateControls at its end.
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(chkTimeout), static_cast<QAbstractButton*>(rbAreaFromLayer),
                                 static_cast<QAbstractButton*>(rbAreaFromCustom)})
        connect(box, &QAbstractButton::clicked, this, [this] { CheckBoxChange(); });
    resize(600, 560);
}

void TfrmCmdSelect::LoadCommand(const core::TZorbelCommand& command) {
    // Index 0 is the unused entry and the book's pages follow it; with no control or no file the
    // lists hold the unused entry alone and every row loads as unused.
    std::vector<std::string> pages{plat::J(kUnused)};
    if (ZorbelCtrl != nullptr && ZorbelCtrl->File) {
        plat::TStringList list;
        ZorbelCtrl->File->GetPageList(ZorbelCtrl->CurrentBook, list);
        pages.insert(pages.end(), list.Lines().begin(), list.Lines().end());
    }
    for (int32_t row = 0; row < kSelectRows; ++row) {
        QComboBox* combo = cmbSelectPage[static_cast<size_t>(row)];
        FillCombo(combo, pages);
        SetTextOf(edtSelectText[static_cast<size_t>(row)], command.ReadString(keys::Text(row + 1), keys::TextDefault));
        // A page the book no longer has leaves the row without a selection: unused.
        ComboSelectText(combo, command.ReadString(keys::Page(row + 1), plat::J(kUnused)));
    }

    // Both radio buttons are set explicitly, so the pair agrees with the stored value whichever it
    // is.
    const bool fromLayer = command.ReadBool(keys::AreaImport, keys::AreaImportDefault);
    rbAreaFromLayer->setChecked(fromLayer);
    rbAreaFromCustom->setChecked(!fromLayer);
    FillCombo(cmbAreaFromLayer, LayerNames(ZorbelCtrl));
    SetTextOf(cmbAreaFromLayer, command.ReadString(keys::AreaImportLayer, keys::AreaImportLayerDefault));

    // Read even when the area comes from a layer, so switching to a custom area starts from the
    // stored numbers or keys::AreaDefault.
    AreaLeft = command.ReadInteger(keys::AreaLeft, keys::AreaDefault);
    AreaTop = command.ReadInteger(keys::AreaTop, keys::AreaDefault);
    AreaWidth = command.ReadInteger(keys::AreaWidth, keys::AreaDefault);
    AreaHeight = command.ReadInteger(keys::AreaHeight, keys::AreaDefault);
    // The picker's view offsets restart from 0 on every load and are never written to the command.
    ViewLeft = 0;
    ViewTop = 0;

    chkTimeout->setChecked(command.ReadBool(keys::Timeout, keys::TimeoutDefault));
    chkTimerGauge->setChecked(command.ReadBool(keys::TimerGauge, keys::TimerGaugeDefault));
    ShowTime(cmbTimeValue, cmbTimeUnit, command.ReadInteger(keys::Time, keys::TimeDefault));

    UpdateControls();
}

void TfrmCmdSelect::SaveCommand(core::TZorbelCommand& command) {
    // Clearing first drops every key, including numbered choices above the new count and the area
    // numbers of an earlier custom area.
    command.Params.Clear();
    // k numbers the stored choices without gaps: with rows 1 and 3 used and row 2 unused, they are
    // stored as choice 1 and choice 2.
    int32_t k = 1;
    for (int32_t row = 0; row < kSelectRows; ++row) {
        if (!RowUsed(row)) continue;
        command.WriteString(keys::Text(k), TextOf(edtSelectText[static_cast<size_t>(row)]));
        command.WriteString(keys::Page(k), ComboGetText(cmbSelectPage[static_cast<size_t>(row)]));
        ++k;
    }
    // With a layer area only the layer name is stored; the four area numbers are left out, so a
    // later load reads them as keys::AreaDefault.
    if (rbAreaFromLayer->isChecked()) {
        command.WriteBool(keys::AreaImport, true);
        command.WriteString(keys::AreaImportLayer, TextOf(cmbAreaFromLayer));
    } else {
        command.WriteBool(keys::AreaImport, false);
        command.WriteInteger(keys::AreaLeft, AreaLeft);
        command.WriteInteger(keys::AreaTop, AreaTop);
        command.WriteInteger(keys::AreaWidth, AreaWidth);
        command.WriteInteger(keys::AreaHeight, AreaHeight);
    }
    // The time and gauge are stored even without a time limit, so unticking the box keeps their
    // values for next time.
    command.WriteBool(keys::Timeout, chkTimeout->isChecked());
    command.WriteBool(keys::TimerGauge, chkTimerGauge->isChecked());
    command.WriteInteger(keys::Time, TypedTime(cmbTimeValue, cmbTimeUnit));
}

// currentIndex is -1 when nothing is selected, as with a stored page the book no longer has, so
// such a row counts as unused just like index 0.
bool TfrmCmdSelect::RowUsed(int32_t row) const { return cmbSelectPage[static_cast<size_t>(row)]->currentIndex() > 0; }

// Each used choice's text follows the same tag prefix and ends with '#', the last one included;
// unused rows add nothing.
std::string TfrmCmdSelect::PickerLabel() const {
    std::string label;
    for (int32_t row = 0; row < kSelectRows; ++row)
        if (RowUsed(row)) label += "<N><*16><clBlack>" + TextOf(edtSelectText[static_cast<size_t>(row)]) + "#";
    return label;
}

void TfrmCmdSelect::cmbTimeValueDropDown() { PopupKeypad(cmbTimeValue, 0, ZorbelCtrl); }

// The picker shows the used choices' texts and receives the area fields and the view offsets that
// LoadCommand reset to 0.
void TfrmCmdSelect::btnPositionClick() {
    TPickerContent content;
    content.Message = PickerLabel();
    PickArea(ZorbelCtrl, content, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop);
}

void TfrmCmdSelect::CheckBoxChange() { UpdateControls(); }

// The layer list and the area button are never enabled together; the three time controls follow
// the time-limit box.
void TfrmCmdSelect::UpdateControls() {
    const bool fromLayer = rbAreaFromLayer->isChecked();
    cmbAreaFromLayer->setEnabled(fromLayer);
    btnPosition->setEnabled(!fromLayer);
    const bool timeout = chkTimeout->isChecked();
    cmbTimeValue->setEnabled(timeout);
    cmbTimeUnit->setEnabled(timeout);
    chkTimerGauge->setEnabled(timeout);
}

}  // namespace editor
