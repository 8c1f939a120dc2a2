/*
 * Implements the variables dialog and the rules for variable names. One tab bar picks numeric or
 * string variables, and a single list shows the chosen kind. Add, rename and delete act directly
 * on ZorbelCtrl->Variables, and Execute takes no copy, so every change stands once made.
 * UpdateList pairs each listed name with the name as declared and stores both as bytes in the
 * item. SelectedName reads them back for the handlers, which call Declare or Undeclare and then
 * rebuild the list.
 */
#include "editor/Dlg_var.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/var_ctrl.h"
#include "editor/Cmd_controls.h"
#include "editor/Dlg_place.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

namespace {

// Page opened by btnHelpClick when ZorbelCtrl has a Help.
constexpr char kHelpPage[] = "help_menuoption_variableset.htm";

// Each row keeps its names as code page 932 bytes: the shown text would not come back the same.
constexpr int kDeclaredRole = Qt::UserRole;
// The name as listed, which the add proposals and the rename and delete prompts use.
constexpr int kShownRole = Qt::UserRole + 1;


// The first of base + 1, base + 2, … that the names do not hold.
std::string ProposedName(const std::string& base, const std::vector<std::string>& names) {
    // With names holding base plus 1 and base plus 2, this returns base plus 3.
    for (int n = 1;; ++n) {
        std::string name = base + plat::IntToStr(n);
        if (std::find(names.begin(), names.end(), name) == names.end()) return name;
    }
}

}  // namespace

// A name is accepted when it is not empty, does not begin with '<' once trimmed, and holds no
// control byte, DEL, '=', '%', '$' or '/'.
bool IsVariableName(std::string_view name) {
    if (name.empty()) return false;
    const std::string_view trimmed = plat::TrimmedView(name);
    // Leading blanks are ignored, so "  <a" is refused just like "<a".
    if (!trimmed.empty() && trimmed.front() == '<') return false;
    // None of these bytes can be the second half of a double-byte character.
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The test goes byte by byte: "a=b" and a name holding a tab are both refused.
        if (byte < 0x20 || byte == 0x7F || c == '=' || c == '%' || c == '$' || c == '/') return false;
    }
    return true;
}

bool CheckVariableName(const std::string& name) {
    // An empty name gets its own message before the general rule is applied.
    if (name.empty()) {
        plat::Dialogs().MessageDlg(plat::J("変数名を入力してください"), plat::MsgKind::Error, plat::mbOK);
        return false;
    }
    if (IsVariableName(name)) return true;
    // The message quotes the refused name and lists the forbidden characters.
    plat::Dialogs().MessageDlg(plat::J("「") + plat::PrintableName(name) +
                                   plat::J("」は変数名に使えません\n= % $ / と制御文字は使えません。"
                                           "また、< で始まる名前は使えません"),
                               plat::MsgKind::Error, plat::mbOK);
    return false;
}

TfrmVariableSet::TfrmVariableSet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmVariableSet"));
    setWindowTitle(plat::QJ("変数の設定"));
    CenterOnOwnerWhenShown(owner, *this);  // over the main window, as the command dialogs stand
    // One tab bar with a single shared list; NumericTab reads the bar's current index.
    TabControl = Named(new QTabBar(this), "TabControl");
    TabControl->addTab(plat::QJ("数値変数の設定"));
    TabControl->addTab(plat::QJ("文字列変数の設定"));
    TabControl->setExpanding(false);
    lstVariableList = Named(new QListWidget(this), "lstVariableList");
    btnVariableAdd = NewButton(this, "btnVariableAdd", "変数の追加");
    btnVariableProperty = NewButton(this, "btnVariableProperty", "変更");
    btnVariableDelete = NewButton(this, "btnVariableDelete", "削除");
    btnClose = NewButton(this, "btnClose", "Close");
    btnHelp = NewButton(this, "btnHelp", "Help");

    auto* side = new QVBoxLayout;
    side->addWidget(btnVariableAdd);
    side->addWidget(btnVariableProperty);
    side->addWidget(btnVariableDelete);
    side->addStretch();
    auto* page = new QVBoxLayout;
    page->setSpacing(0);
    page->addWidget(TabControl);
    page->addWidget(lstVariableList);
    auto* middle = new QHBoxLayout;
    middle->addLayout(page, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    bottom->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    resize(360, 320);

    const auto on = [this](auto signalOwner, auto signal, void (TfrmVariableSet::*handler)()) {
        connect(signalOwner, signal, this, [this, handler] { plat::Guarded([&] { (this->*handler)(); }); });
    };
    // Changing the tab rebuilds the list for the other kind of variable.
    on(TabControl, &QTabBar::currentChanged, &TfrmVariableSet::TabControlChange);
    on(btnVariableAdd, &QPushButton::clicked, &TfrmVariableSet::btnVariableAddClick);
    on(btnVariableProperty, &QPushButton::clicked, &TfrmVariableSet::btnVariablePropertyClick);
    // A double-click on a row renames it, just as the change button does.
    on(lstVariableList, &QListWidget::itemDoubleClicked, &TfrmVariableSet::btnVariablePropertyClick);
    on(btnVariableDelete, &QPushButton::clicked, &TfrmVariableSet::btnVariableDeleteClick);
    on(btnClose, &QPushButton::clicked, &TfrmVariableSet::btnCloseClick);
    on(btnHelp, &QPushButton::clicked, &TfrmVariableSet::btnHelpClick);
}

void TfrmVariableSet::Execute() {
    if (ZorbelCtrl == nullptr) return;
    UpdateList();
    // There is no result, because every edit has already been applied to Variables.
    exec();
}

// Tab 0 is the numeric tab and tab 1 the string tab.
bool TfrmVariableSet::NumericTab() const { return TabControl->currentIndex() == 0; }

void TfrmVariableSet::UpdateList() {
    lstVariableList->clear();
    if (ZorbelCtrl == nullptr) return;
    core::TVariableCtrl& variables = *ZorbelCtrl->Variables;
    core::TVariableListOption option;
    option.Plain = true;
    option.Scoped = true;
    plat::TStringList shown;
    // The list refreshes the declarations; each row keeps the name as declared, so that a
    // scoped name (listed without its "/") is renamed and deleted itself.
    if (NumericTab())
        variables.GetValueVarList(shown, option);
    else
        variables.GetStringVarList(shown, option);
    // Read after the Get call above has refreshed the declarations.
    const plat::TStringList& declared = NumericTab() ? *variables.ValueList : *variables.TextList;
    int row = 0;
    for (const std::string& name : declared.Lines()) {
        const size_t slash = plat::FindChar(name, '/');
        // Declared names with '/' after the first byte get no row, while names starting with '/'
        // do; the rest pair with the listed names in order.
        if (slash != std::string::npos && slash != 0) continue;
        // Stops once the listed names run out, so no row is made without a listed name.
        if (row >= shown.Count()) break;
        auto* item = new QListWidgetItem(plat::ToQ(shown[row]), lstVariableList);
        // Stored as QByteArray so the bytes come back unchanged in SelectedName.
        item->setData(kDeclaredRole, QByteArray::fromStdString(name));
        item->setData(kShownRole, QByteArray::fromStdString(shown[row]));
        ++row;
    }
}

bool TfrmVariableSet::SelectedName(std::string& declared, std::string& shown) const {
    const QListWidgetItem* item = lstVariableList->currentItem();
    // The current item counts only while it is also selected.
    if (item == nullptr || !item->isSelected()) return false;
    declared = item->data(kDeclaredRole).toByteArray().toStdString();
    shown = item->data(kShownRole).toByteArray().toStdString();
    return true;
}

// A new numeric variable starts at 0 and a new string variable at an empty string.
void TfrmVariableSet::Declare(const std::string& name) {
    if (NumericTab())
        ZorbelCtrl->Variables->DefineValueVar(name, 0);
    else
        ZorbelCtrl->Variables->DefineStringVar(name, "");
}

void TfrmVariableSet::Undeclare(const std::string& name) {
    if (NumericTab())
        ZorbelCtrl->Variables->DeleteValueVar(name);
    else
        ZorbelCtrl->Variables->DeleteStringVar(name);
}

void TfrmVariableSet::TabControlChange() { UpdateList(); }

void TfrmVariableSet::btnVariableAddClick() {
    if (ZorbelCtrl == nullptr) return;
    std::vector<std::string> names;
    for (int i = 0; i < lstVariableList->count(); ++i)
        names.push_back(lstVariableList->item(i)->data(kShownRole).toByteArray().toStdString());
    std::string name = ProposedName(plat::J(NumericTab() ? "数値変数" : "文字列変数"), names);
    if (!plat::Dialogs().InputQuery(plat::J(NumericTab() ? "数値変数の追加" : "文字列変数の追加"), plat::J("変数名"), name))
        return;
    // A refused name gets a message and nothing is declared.
    if (!CheckVariableName(name)) return;
    Declare(name);
    UpdateList();
}

void TfrmVariableSet::btnVariablePropertyClick() {
    if (ZorbelCtrl == nullptr) return;
    std::string declared;
    std::string name;
    if (!SelectedName(declared, name)) return;
    if (!plat::Dialogs().InputQuery(plat::J(NumericTab() ? "数値変数の変更" : "文字列変数の変更"), plat::J("変数名"), name))
        return;
    // A refused name leaves the old declaration in place.
    if (!CheckVariableName(name)) return;
    // Renaming removes the old declaration and declares the new name afresh, with 0 or an empty
    // string.
    Undeclare(declared);
    Declare(name);
    UpdateList();
}

void TfrmVariableSet::btnVariableDeleteClick() {
    if (ZorbelCtrl == nullptr) return;
    std::string declared;
    std::string name;
    if (!SelectedName(declared, name)) return;
    const std::string question = plat::J(NumericTab() ? "数値変数「" : "文字列変数「") + name +
                                 plat::J("」を削除してもよろしいですか？");
    // Only Yes deletes, but the list is rebuilt either way.
    if (plat::Dialogs().MessageDlg(question, plat::MsgKind::Warning, plat::mbYesNo) == plat::mrYes) Undeclare(declared);
    UpdateList();
}

// Close accepts the dialog; Execute ignores the result.
void TfrmVariableSet::btnCloseClick() { accept(); }

void TfrmVariableSet::btnHelpClick() {
    // Help needs both a ZorbelCtrl and its Help.
    if (ZorbelCtrl != nullptr && ZorbelCtrl->Help) ZorbelCtrl->Help->ShowHelp(kHelpPage, false);
}

}  // namespace editor
