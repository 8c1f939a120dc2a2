/*
 * Implements the layers dialog. It has a list whose rows TLayerRowDelegate paints through
 * lstLayerListDrawItem, a read-only detail panel, and buttons that change LayerCtrl in place. Rows
 * run from the highest layer at the top down to layer 0, and RowToLayer and LayerToRow convert
 * between the two. Each edit handler acts on the one selected layer, changes LayerCtrl, then calls
 * UpdateList, which rebuilds the rows, selects ShownLayer again and refreshes the panel through
 * ShowLayer. Execute copies Count, Layers and NameList first and puts them back unless the run
 * ends with OK, and OK accepts only after LayerCtrl->Save succeeds.
 */
#include "editor/Dlg_lay.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <string>
#include <utility>

#include "editor/Cmd_controls.h"
#include "editor/Dlg_place.h"
#include "editor/Helpctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

namespace {

// Page opened by btnHelpClick, and only when a HelpControl has been set.
constexpr char kHelpPage[] = "help_menuoption_layerset.htm";
// Shown by both rename and add when LayerCtrl->Exists finds the entered name.
constexpr char kNameTaken[] = "指定されたレイヤー名は既に使用されています";


// Tooltips are set only when a hint is passed, so the OK, Cancel and Help buttons have none.
QPushButton* MakeButton(QWidget* owner, const char* name, const char* caption, const char* hint = nullptr) {
    QPushButton* button = NewButton(owner, name, caption);
    if (hint) button->setToolTip(plat::QJ(hint));
    return button;
}

// Sheets drawn on a 16 x 16 grid: the background a landscape, a user layer a plain sheet
// stacked on another, any other system layer a sheet with a lock.
QPixmap DrawRowIcon(int kind) {
    // The pixmap is kLayerRowHeight square (16 x 16), so each icon fills the full height that
    // sizeHint gives a row.
    QPixmap pixmap(kLayerRowHeight, kLayerRowHeight);
    // Transparent so the row background that lstLayerListDrawItem fills first shows around the
    // shapes.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(40, 40, 40);
    switch (kind) {
        // The kind numbers match the ImageList slots that lstLayerListDrawItem picks from.
        case 0:
            p.setPen(ink);
            p.setBrush(QColor(140, 190, 240));
            p.drawRect(1, 2, 13, 11);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 150, 60));
            p.drawPolygon(QPolygon({QPoint(2, 13), QPoint(6, 7), QPoint(9, 11), QPoint(11, 9), QPoint(14, 13)}));
            p.setBrush(QColor(240, 200, 70));
            p.drawEllipse(QPoint(11, 5), 1, 1);
            break;
        // The back sheet, offset up and right, is drawn first so the white front sheet covers its
        // lower left corner.
        case 1:
            p.setPen(ink);
            p.setBrush(QColor(200, 200, 215));
            p.drawRect(4, 1, 10, 10);
            p.setBrush(Qt::white);
            p.drawRect(1, 4, 10, 10);
            break;
        // Reached by every kind other than 0 and 1; the constructor only passes 2.
        default:
            p.setPen(ink);
            p.setBrush(QColor(225, 225, 225));
            p.drawRect(1, 1, 10, 12);
            p.setBrush(QColor(240, 200, 70));
            p.drawRect(8, 9, 7, 6);
            p.setBrush(Qt::NoBrush);
            // Qt takes arc angles in sixteenths of a degree, so 180 * 16 is a half circle: the
            // shackle standing on the lock body at (8, 9).
            p.drawArc(9, 5, 5, 7, 0, 180 * 16);
            break;
    }
    return pixmap;
}

}  // namespace

// ---------------------------------------------------------------- rows

TLayerRowDelegate::TLayerRowDelegate(TfrmLayerSet* form) : QStyledItemDelegate(form), form_(form) {}

// Saving and restoring keeps the pen, brush and font set by the draw handler from carrying into
// the next row.
void TLayerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    try {
        // Only the row, its rectangle and its selected state are passed; the handler turns the row
        // into a layer and draws background, icon and name itself.
        form_->lstLayerListDrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    } catch (const std::exception&) {
        // No box may open while painting; a row that cannot be drawn stays blank.
    }
    painter->restore();
}

// The extra 24 pixels match the offset lstLayerListDrawItem leaves for the icon before the name;
// the height is fixed for every row.
QSize TLayerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width() + 24, kLayerRowHeight};
}

// ---------------------------------------------------------------- the form

TfrmLayerSet::TfrmLayerSet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLayerSet"));
    setWindowTitle(plat::QJ("レイヤーの設定"));
    CenterOnOwnerWhenShown(owner, *this);  // over the main window, as the command dialogs stand
    // The three icons are drawn once here and reused for every row painted afterwards.
    for (int kind = 0; kind < 3; ++kind) ImageList[static_cast<size_t>(kind)] = DrawRowIcon(kind);

    lstLayerList = Named(new QListWidget(this), "lstLayerList");
    lstLayerList->setItemDelegate(new TLayerRowDelegate(this));
    // Safe to claim uniform sizes because the delegate gives every row the same height.
    lstLayerList->setUniformItemSizes(true);
    edtLayerName = Named(new QLineEdit(this), "edtLayerName");
    // Read-only: renaming goes through the double-click input box instead.
    edtLayerName->setReadOnly(true);
    cmbLayerAttr = Named(new QComboBox(this), "cmbLayerAttr");
    cmbLayerAttr->addItems({plat::QJ("通常のレイヤー"), plat::QJ("ロックレイヤー")});
    pnlLayerOwner = Named(new QLabel(this), "pnlLayerOwner");
    pnlLayerOwner->setFrameShape(QFrame::Panel);
    pnlLayerOwner->setFrameShadow(QFrame::Sunken);
    pnlLayerOwner->setAlignment(Qt::AlignCenter);
    btnLayerAdd = MakeButton(this, "btnLayerAdd", "新規追加", "新しいレイヤーを追加します");
    btnLayerDelete = MakeButton(this, "btnLayerDelete", "削除", "選択したレイヤーを削除します");
    btnLayerUp = MakeButton(this, "btnLayerUp", "↑", "選択したレイヤーを１階層上に移動します");
    btnLayerDown = MakeButton(this, "btnLayerDown", "↓", "選択したレイヤーを１階層下に移動します");
    btnOk = MakeButton(this, "btnOk", "OK");
    btnCancel = MakeButton(this, "btnCancel", "Cancel");
    btnHelp = MakeButton(this, "btnHelp", "Help");

    auto* fields = new QGridLayout;
    auto* nameLabel = new QLabel(plat::QJ("レイヤー名"), this);
    nameLabel->setBuddy(edtLayerName);
    auto* attrLabel = new QLabel(plat::QJ("レイヤー属性"), this);
    attrLabel->setBuddy(cmbLayerAttr);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(edtLayerName, 0, 1);
    fields->addWidget(attrLabel, 1, 0);
    fields->addWidget(cmbLayerAttr, 1, 1);
    fields->addWidget(pnlLayerOwner, 2, 0, 1, 2);
    auto* moves = new QHBoxLayout;
    for (QPushButton* button : {btnLayerAdd, btnLayerDelete, btnLayerUp, btnLayerDown}) moves->addWidget(button);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(moves);
    right->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstLayerList, 1);
    middle->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton* button : {btnOk, btnCancel, btnHelp}) bottom->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    resize(480, 300);

    // Connects a signal to a member handler run inside plat::Guarded; any arguments the signal
    // carries are dropped.
    const auto on = [this](auto sender, auto signal, void (TfrmLayerSet::*handler)()) {
        connect(sender, signal, this, [this, handler] { plat::Guarded([&] { (this->*handler)(); }); });
    };
    // Kept apart from on() so it can be skipped while updating_ is set, because clear() and
    // setCurrentRow in UpdateList emit this signal.
    connect(lstLayerList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!updating_) plat::Guarded([&] { lstLayerListClick(); });
    });
    on(lstLayerList, &QListWidget::itemDoubleClicked, &TfrmLayerSet::lstLayerListDblClick);
    on(edtLayerName, &QLineEdit::textChanged, &TfrmLayerSet::edtLayerNameChange);
    on(btnLayerAdd, &QPushButton::clicked, &TfrmLayerSet::btnLayerAddClick);
    on(btnLayerDelete, &QPushButton::clicked, &TfrmLayerSet::btnLayerDeleteClick);
    on(btnLayerUp, &QPushButton::clicked, &TfrmLayerSet::btnLayerUpClick);
    on(btnLayerDown, &QPushButton::clicked, &TfrmLayerSet::btnLayerDownClick);
    on(btnOk, &QPushButton::clicked, &TfrmLayerSet::btnOkClick);
    // Cancel goes straight to reject, after which Execute restores the copies it took.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    on(btnHelp, &QPushButton::clicked, &TfrmLayerSet::btnHelpClick);
}

bool TfrmLayerSet::Execute() {
    if (LayerCtrl == nullptr) return false;
    // Edits are made in place; a run that does not end with OK takes them all back.
    const int32_t count = LayerCtrl->Count;
    // auto deduces a plain value type here, so layers is a copy that later edits in place do not
    // reach.
    const auto layers = LayerCtrl->Layers;
    const plat::TStringList names = LayerCtrl->NameList;
    UpdateList();
    // On OK the edits are already in LayerCtrl, and btnOkClick has saved them.
    if (exec() == QDialog::Accepted) return true;
    LayerCtrl->Count = count;
    // All three are restored together so the count, the records and the name list stay in step.
    LayerCtrl->Layers = layers;
    LayerCtrl->NameList = names;
    return false;
}

// With Count 3, row 0 is layer 2 and row 2 is layer 0, the bottom row.
int32_t TfrmLayerSet::RowToLayer(int row) const {
    if (LayerCtrl == nullptr || row < 0 || row >= LayerCtrl->Count) return -1;
    return LayerCtrl->Count - row - 1;
}

// The same formula in reverse; an out-of-range layer gives -1, which setCurrentRow takes as no
// current row.
int TfrmLayerSet::LayerToRow(int32_t layer) const {
    if (LayerCtrl == nullptr || layer < 0 || layer >= LayerCtrl->Count) return -1;
    return LayerCtrl->Count - layer - 1;
}

int32_t TfrmLayerSet::SelectedLayer() const {
    const QList<QListWidgetItem*> selected = lstLayerList->selectedItems();
    // No selection and a multiple selection both give -1, and every handler returns early on -1.
    if (selected.size() != 1) return -1;
    return RowToLayer(lstLayerList->row(selected.front()));
}

void TfrmLayerSet::UpdateList() {
    if (LayerCtrl == nullptr) return;
    // Set before clear() so the selection signals raised while rebuilding do not reach
    // lstLayerListClick.
    updating_ = true;
    lstLayerList->clear();
    // Items are added from the highest layer down, so item order agrees with RowToLayer.
    for (int32_t layer = LayerCtrl->Count - 1; layer >= 0; --layer)
        new QListWidgetItem(plat::ToQ(LayerCtrl->GetItem(layer).Name), lstLayerList);
    // With the highest layer deleted, the new highest one takes the selection.
    if (ShownLayer >= LayerCtrl->Count) ShownLayer = LayerCtrl->Count - 1;
    // When Count is 0, ShownLayer becomes -1 here and no row is made current.
    lstLayerList->setCurrentRow(LayerToRow(ShownLayer));
    updating_ = false;
    // Called after updating_ is cleared, so the panel is refreshed even though no click handler
    // ran.
    ShowLayer(ShownLayer);
}

void TfrmLayerSet::ShowLayer(int32_t layer) {
    // For an out-of-range layer the panel keeps whatever it showed before.
    if (LayerCtrl == nullptr || layer < 0 || layer >= LayerCtrl->Count) return;
    const core::TLayerInfo& info = LayerCtrl->GetItem(layer);
    pnlLayerOwner->setText(plat::QJ(info.Attr ? "システムレイヤー" : "ユーザーレイヤー"));
    // A system layer (Attr set) disables the name field, attribute combo, delete and both move
    // buttons; Add stays enabled.
    for (QWidget* control : std::initializer_list<QWidget*>{edtLayerName, cmbLayerAttr, btnLayerDelete, btnLayerUp, btnLayerDown})
        control->setEnabled(!info.Attr);
    edtLayerName->setText(plat::ToQ(info.Name));
    // The attribute combo is reset to its first entry for every layer shown.
    cmbLayerAttr->setCurrentIndex(0);
}

void TfrmLayerSet::Error(const char* utf8) const { plat::Dialogs().MessageDlg(plat::J(utf8), plat::MsgKind::Error, plat::mbOK); }

void TfrmLayerSet::lstLayerListClick() {
    // The name field is read-only, so the shown layer keeps its name as it is.
    const int32_t layer = SelectedLayer();
    if (layer < 0) return;
    // Remembered so that UpdateList selects this layer again after the next edit.
    ShownLayer = layer;
    ShowLayer(layer);
}

void TfrmLayerSet::lstLayerListDblClick() {
    const int32_t layer = SelectedLayer();
    if (layer < 0) return;
    core::TLayerInfo& info = LayerCtrl->GetItem(layer);
    // System layers are not renamed.
    if (info.Attr) return;
    std::string name = info.Name;
    // InputQuery edits name in place and returns false when the box is cancelled, leaving the
    // layer untouched.
    if (!plat::Dialogs().InputQuery(plat::J("レイヤー名の変更"), plat::J("レイヤーの新しい名前を入力してください"), name))
        return;
    if (LayerCtrl->Exists(name)) {
        Error(kNameTaken);
        return;
    }
    info.Name = name;
    // The name list (top layer first) follows the record.
    LayerCtrl->NameList.SetString(LayerToRow(layer), name);
    // The rebuild shows the new name, and ShownLayer keeps the same row selected.
    UpdateList();
}

void TfrmLayerSet::btnLayerAddClick() {
    const int32_t layer = SelectedLayer();
    // A selection is needed because the new layer goes directly above the selected one.
    if (layer < 0) return;
    std::string name;
    // Proposes the first free numbered name: if the base name with 1 and with 2 are taken, it
    // offers the one with 3.
    for (int n = 1;; ++n) {
        name = plat::J("レイヤー") + plat::IntToStr(n);
        if (!LayerCtrl->Exists(name)) break;
    }
    if (!plat::Dialogs().InputQuery(plat::J("レイヤー名の入力"), plat::J("新しく追加するレイヤーの名前を入力してください"), name))
        return;
    // Checked again because the name may have been retyped to one already in use.
    if (LayerCtrl->Exists(name)) {
        Error(kNameTaken);
        return;
    }
    core::TLayerInfo added;
    added.Name = name;
    // If InsertAfter refuses, only the message appears and the list is not rebuilt.
    if (!LayerCtrl->InsertAfter(layer, added)) {
        Error("レイヤーの追加に失敗しました");
        return;
    }
    UpdateList();
}

void TfrmLayerSet::btnLayerDeleteClick() {
    const int32_t layer = SelectedLayer();
    if (layer < 0) return;
    // System layers are refused with a message.
    if (LayerCtrl->GetItem(layer).Attr) {
        Error("システムレイヤーのため削除できません");
        return;
    }
    // If the deleted layer was the highest, UpdateList moves ShownLayer down to the new highest
    // one.
    LayerCtrl->Delete(layer);
    UpdateList();
}

void TfrmLayerSet::btnLayerUpClick() {
    const int32_t layer = SelectedLayer();
    // Up means toward a higher layer number (one row up), so the highest layer cannot move up.
    if (layer < 0 || layer >= LayerCtrl->Count - 1) return;
    // Both the layer and its neighbour must be user layers, so a system layer is neither moved nor
    // passed over.
    if (LayerCtrl->GetItem(layer).Attr || LayerCtrl->GetItem(layer + 1).Attr) return;
    LayerCtrl->SwapWithNext(layer);
    UpdateList();
}

void TfrmLayerSet::btnLayerDownClick() {
    const int32_t layer = SelectedLayer();
    // Layer 0 is the bottom row and cannot move down.
    if (layer <= 0) return;
    if (LayerCtrl->GetItem(layer).Attr || LayerCtrl->GetItem(layer - 1).Attr) return;
    LayerCtrl->SwapWithPrevious(layer);
    UpdateList();
}

void TfrmLayerSet::btnOkClick() {
    if (LayerCtrl == nullptr) return;
    // On a failed Save the message is shown and the dialog stays open with its edits.
    if (!LayerCtrl->Save()) {
        plat::Dialogs().MessageDlg(core::TLayerCtrl::DuplicateNameMessage(), plat::MsgKind::Error, plat::mbOK);
        return;
    }
    accept();
}

void TfrmLayerSet::btnHelpClick() {
    if (HelpControl != nullptr) HelpControl->ShowHelp(kHelpPage, false);
}

// The background uses the list palette's highlight or base colour, so the row matches the list
// whether or not it is selected.
void TfrmLayerSet::lstLayerListDrawItem(QPainter& painter, int row, const QRect& rect, bool selected) const {
    const int32_t layer = RowToLayer(row);
    if (layer < 0) return;
    const core::TLayerInfo& info = LayerCtrl->GetItem(layer);
    const QPalette& colours = lstLayerList->palette();
    painter.fillRect(rect, selected ? colours.highlight() : colours.base());
    // The bottom row (layer 0) always gets the landscape icon; other rows get the lock for a
    // system layer or the sheets otherwise. With Count 4, row 3 is icon 0.
    const int icon = row == LayerCtrl->Count - 1 ? 0 : info.Attr ? 2 : 1;
    painter.drawPixmap(rect.topLeft(), ImageList[static_cast<size_t>(icon)]);
    painter.setFont(lstLayerList->font());
    painter.setPen(selected ? colours.highlightedText().color() : colours.text().color());
    // The name starts 24 pixels in, past the 16-pixel icon, and sits on the row's bottom edge.
    painter.drawText(QRect(rect.left() + 24, rect.top(), rect.width() - 24, rect.height()),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, plat::ToQ(info.Name));
}

}  // namespace editor
