// The layers dialog: the document's user layers over the fixed background layer, added,
// renamed, deleted and moved in memory and written into head block "LayerList" on OK. Cancel
// gives the layers back as they were when the dialog opened.
#ifndef EDITOR_DLG_LAY_H
#define EDITOR_DLG_LAY_H

#include <QDialog>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>

#include "core/lay_ctrl.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace editor {

class THelpControl;
class TfrmLayerSet;

// Row height of the layer list, in pixels.
inline constexpr int kLayerRowHeight = 16;

// Paints each row of the layer list through the dialog's draw handler.
class TLayerRowDelegate : public QStyledItemDelegate {
public:
    explicit TLayerRowDelegate(TfrmLayerSet* form);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TfrmLayerSet* form_;
};

class TfrmLayerSet : public QDialog {
public:
    explicit TfrmLayerSet(QWidget* owner);

    // False without layer definitions; else runs the dialog and gives true when it closed
    // with OK (the layers then stand in the document). Any other end puts back the layers as
    // they were before the run.
    bool Execute();
    void UpdateList();
    void ShowLayer(int32_t layer);
    // The layer a row shows: the top row is the highest layer. -1 for no row.
    int32_t RowToLayer(int row) const;
    int LayerToRow(int32_t layer) const;
    // The layer of the selected row, -1 when no row is selected.
    int32_t SelectedLayer() const;

    void lstLayerListClick();
    void lstLayerListDblClick();
    void lstLayerListDrawItem(QPainter& painter, int row, const QRect& rect, bool selected) const;
    void btnLayerAddClick();
    void btnLayerDeleteClick();
    void btnLayerUpClick();
    void btnLayerDownClick();
    void btnOkClick();
    void btnHelpClick();
    void edtLayerNameChange() {}

    core::TLayerCtrl* LayerCtrl = nullptr;  // not owned
    THelpControl* HelpControl = nullptr;    // not owned
    int32_t ShownLayer = 0;

    QListWidget* lstLayerList = nullptr;
    QLineEdit* edtLayerName = nullptr;
    QComboBox* cmbLayerAttr = nullptr;
    QLabel* pnlLayerOwner = nullptr;
    QPushButton* btnLayerAdd = nullptr;
    QPushButton* btnLayerDelete = nullptr;
    QPushButton* btnLayerUp = nullptr;
    QPushButton* btnLayerDown = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    // Row icons: 0 the background layer, 1 a user layer, 2 another system layer.
    std::array<QPixmap, 3> ImageList;

private:
    void Error(const char* utf8) const;
    bool updating_ = false;
};

}  // namespace editor

#endif
