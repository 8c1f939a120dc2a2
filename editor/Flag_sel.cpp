/*
 * A modal chooser that returns one variable name picked from a list. SelectValueVariable and
 * SelectStringVariable ask VariableCtrl for numeric or string names and pass them to Select, which
 * fills the list, centres the dialog on the primary screen and runs it. OK is enabled only while a
 * row is selected, and both OK and a double click go through btnOKClick, so acceptance always
 * carries a selection; cancelling gives an empty text.
 */
#include "editor/Flag_sel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "editor/Cmd_controls.h"
#include "platform/qtext.h"

namespace editor {

namespace {

core::TVariableListOption ChooserOption() {
    core::TVariableListOption option;
    option.Plain = true;
    option.Scoped = true;
    option.System = true;
    return option;
}

}  // namespace

TfrmFlagSelect::TfrmFlagSelect(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFlagSelect"));
    setWindowTitle(QString::fromUtf8("変数の選択"));
    lstVariableList = Named(new QListWidget(this), "lstVariableList");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this), "btnCancel");
    connect(lstVariableList, &QListWidget::itemSelectionChanged, this, [this] { lstVariableListClick(); });
    connect(lstVariableList, &QListWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstVariableList, 1);
    layout->addLayout(buttons);
    resize(240, 300);
}

std::string TfrmFlagSelect::SelectValueVariable() {
    plat::TStringList names;
    // With no controller the list stays empty, OK stays disabled and only cancelling closes the
    // dialog, so the result is empty.
    if (VariableCtrl != nullptr) VariableCtrl->GetValueVarList(names, ChooserOption());
    return Select(names);
}

std::string TfrmFlagSelect::SelectStringVariable() {
    plat::TStringList names;
    if (VariableCtrl != nullptr) VariableCtrl->GetStringVarList(names, ChooserOption());
    return Select(names);
}

std::string TfrmFlagSelect::Select(const plat::TStringList& names) {
    lstVariableList->clear();
    for (const std::string& name : names.Lines()) {
        auto* item = new QListWidgetItem(plat::ToQ(name), lstVariableList);
        // The name's bytes are kept in the item, so the returned text is the controller's string
        // as given, not the display text converted back.
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    }
    // After clear() no row is selected, so this starts OK disabled on each run.
    lstVariableListClick();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    if (exec() != QDialog::Accepted) return {};
    const QListWidgetItem* item = lstVariableList->currentItem();
    // A current item can exist without being selected, hence the isSelected check.
    return item != nullptr && item->isSelected() ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

void TfrmFlagSelect::lstVariableListClick() { btnOK->setEnabled(!lstVariableList->selectedItems().isEmpty()); }

void TfrmFlagSelect::btnOKClick() {
    if (!lstVariableList->selectedItems().isEmpty()) accept();
}

}  // namespace editor
