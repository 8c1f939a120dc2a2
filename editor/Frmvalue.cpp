/*
 * A frameless pop-up keypad that edits the text of an editable combo box. Popup records the box as
 * Target, places the keypad under it and shows the digit page. Digit keys append to the box's
 * text, CLEAR empties it, and the variable key switches the stacked widget to a list of numeric
 * variable names from ZorbelCtrl, where a click writes the chosen name into the box. Whenever the
 * keypad hides, hideEvent clears Target and sets Mode back to 0, so a caller wanting variables
 * must set Mode again before each Popup.
 */
#include "editor/Frmvalue.h"

#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/Oqy_ctrl.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

TfrmValueEdit* frmValueEdit = nullptr;

namespace {

QToolButton* KeyButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setMinimumSize(32, 26);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

TfrmValueEdit::TfrmValueEdit(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmValueEdit"));
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Calc = new QWidget(Notebook);
    Calc->setObjectName(QStringLiteral("Calc"));
    Variable = new QWidget(Notebook);
    Variable->setObjectName(QStringLiteral("Variable"));
    Notebook->addWidget(Calc);
    Notebook->addWidget(Variable);

    static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    auto* grid = new QGridLayout(Calc);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    for (int tag = 0; tag < 10; ++tag) {
        QToolButton* button = KeyButton(Calc, QStringLiteral("spdbtnValue%1").arg(tag), QString::fromUtf8(kDigits[tag]));
        spdbtnValue[static_cast<size_t>(tag)] = button;
        connect(button, &QToolButton::clicked, this, [this, tag] { spdbtnValueClick(tag); });
        // Digits 1 to 9 form a grid with 7 8 9 on top: tag 7 goes to row (9-7)/3 = 0, column
        // (7-1)%3 = 0, and tag 3 goes to row 2, column 2. Tag 0 is placed on row 3 below.
        if (tag > 0) grid->addWidget(button, (9 - tag) / 3, (tag - 1) % 3);
    }
    grid->addWidget(spdbtnValue[0], 3, 0);
    spdbtnClear = KeyButton(Calc, QStringLiteral("spdbtnClear"), QStringLiteral("CLEAR"));
    grid->addWidget(spdbtnClear, 3, 1, 1, 2);
    spdbtnVariable = KeyButton(Calc, QStringLiteral("spdbtnVariable"), QString::fromUtf8("変数の入力"));
    grid->addWidget(spdbtnVariable, 4, 0, 1, 3);
    connect(spdbtnClear, &QToolButton::clicked, this, [this] { spdbtnClearClick(); });
    connect(spdbtnVariable, &QToolButton::clicked, this, [this] { plat::Guarded([this] { spdbtnVariableClick(); }); });

    lstVariable = new QListWidget(Variable);
    lstVariable->setObjectName(QStringLiteral("lstVariable"));
    auto* list = new QVBoxLayout(Variable);
    list->setContentsMargins(2, 2, 2, 2);
    list->addWidget(lstVariable);
    connect(lstVariable, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lstVariableClick(lstVariable->row(item)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Notebook);
    resize(130, 150);
}

void TfrmValueEdit::Popup(QComboBox* control) {
    if (control == nullptr) return;
    // The keypad's top-left corner is placed at the control's bottom-left corner, in screen
    // coordinates.
    move(control->mapToGlobal(QPoint(0, control->height())));
    Target = control;
    Notebook->setCurrentWidget(Calc);
    // Mode 0 disables the variable key, leaving digits only.
    spdbtnVariable->setEnabled(Mode != 0);
    show();
    raise();
}

void TfrmValueEdit::spdbtnValueClick(int tag) {
    if (Target == nullptr) return;
    // Digits append: "12" followed by key 3 gives "123".
    Target->setEditText(Target->currentText() + QString::number(tag));
}

void TfrmValueEdit::spdbtnClearClick() {
    if (Target == nullptr) return;
    Target->setEditText(QString());
}

void TfrmValueEdit::spdbtnVariableClick() {
    // Without a controller or its variables, the keypad stays on the digit page.
    if (ZorbelCtrl == nullptr || !ZorbelCtrl->Variables) return;
    Notebook->setCurrentWidget(Variable);
    core::TVariableListOption option;
    option.Plain = true;
    option.Scoped = true;
    // System variables are listed only in Mode 2; Mode 1 lists plain and scoped names only.
    option.System = Mode == 2;
    plat::TStringList names;
    ZorbelCtrl->Variables->GetValueVarList(names, option);
    lstVariable->clear();
    for (const std::string& name : names.Lines()) {
        auto* item = new QListWidgetItem(plat::ToQ(name), lstVariable);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    }
}

void TfrmValueEdit::lstVariableClick(int row) {
    // row() gives -1 for an item not in the list, and such rows are ignored.
    if (Target == nullptr || row < 0 || row >= lstVariable->count()) return;
    const std::string name = lstVariable->item(row)->data(Qt::UserRole).toByteArray().toStdString();
    // Unlike the digits, this replaces the whole text: the name "count" gives "%count%".
    Target->setEditText(plat::ToQ("%" + name + "%"));
}

void TfrmValueEdit::FormDeactivate() {
    Target = nullptr;
    Mode = 0;
    if (isVisible()) hide();
}

void TfrmValueEdit::hideEvent(QHideEvent* event) {
    // A pop-up closes itself when the author clicks elsewhere; that is its deactivation.
    Target = nullptr;
    Mode = 0;
    QWidget::hideEvent(event);
}

}  // namespace editor
