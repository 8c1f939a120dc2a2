/*
 * Helpers that the command and settings dialogs build their controls with. Each control gets its
 * object name, and captions are taken as UTF-8. The variable and layer lists come from the
 * controller's Variables and Layers, and are empty when either is missing. Time fields split a
 * millisecond count into a value and a unit list, which TypedTime turns back into milliseconds.
 */
#include "editor/Cmd_controls.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "core/lay_ctrl.h"
#include "core/var_ctrl.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"

namespace editor {

namespace {

// The numeric and string lists ask with the same options and differ only in whether system names
// are included.
core::TVariableListOption ListOption(bool system) {
    core::TVariableListOption option;
    option.Decorate = true;
    option.Plain = true;
    option.Scoped = true;
    option.System = system;
    return option;
}

}  // namespace

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* utf8) {
    return Named(new QCheckBox(QString::fromUtf8(utf8), parent), name);
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* utf8) {
    auto* button = Named(new QPushButton(QString::fromUtf8(utf8), parent), name);
    button->setAutoDefault(false);
    return button;
}

void AddFileRow(QGridLayout* grid, int row, QWidget* parent, const char* caption, QLineEdit*& edit,
                QPushButton*& button) {
    // The caption spans both columns. The edit and its button share the next row, and the
    // out-parameters hand both to the caller.
    grid->addWidget(Caption(caption, parent), row, 0, 1, 2);
    edit = NewControl<QLineEdit>(parent, "edtFileName");
    button = NewButton(parent, "btnFileNameSet", "参照(&S)");
    grid->addWidget(edit, row + 1, 0);
    grid->addWidget(button, row + 1, 1);
}

void AddSettingsButtons(QWidget& window, QWidget* pages, QPushButton*& ok, QPushButton*& cancel, QPushButton*& help) {
    ok = NewButton(&window, "btnOK", "OK");
    ok->setDefault(true);
    cancel = NewButton(&window, "btnCancel", "Cancel");
    help = NewButton(&window, "btnHelp", "Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {ok, cancel, help}) buttons->addWidget(button);
    // Constructing the layout with the window as parent installs it as the window's layout, so the
    // window must have none yet. The pages take all the extra height.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
}

QComboBox* NewList(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* combo = NewControl<QComboBox>(parent, name);
    for (const char* item : items) combo->addItem(QString::fromUtf8(item));
    // No item is chosen until the dialog selects one.
    combo->setCurrentIndex(-1);
    return combo;
}

QLabel* Header(const char* utf8, QWidget* parent) {
    QLabel* label = Caption(utf8, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

plat::TStringList ValueVarNames(TZorbelCtrl* ctrl, bool system) {
    plat::TStringList names;
    if (ctrl != nullptr && ctrl->Variables) ctrl->Variables->GetValueVarList(names, ListOption(system));
    return names;
}

plat::TStringList StringVarNames(TZorbelCtrl* ctrl, bool system) {
    plat::TStringList names;
    if (ctrl != nullptr && ctrl->Variables) ctrl->Variables->GetStringVarList(names, ListOption(system));
    return names;
}

plat::TStringList LayerNames(TZorbelCtrl* ctrl) {
    return ctrl != nullptr && ctrl->Layers ? ctrl->Layers->NameList : plat::TStringList();
}

void ShowTime(QComboBox* value, QComboBox* unit, int32_t milliseconds) {
    // Whole seconds show in seconds: 3000 shows 3 with item 0, 2500 shows 2500 with item 1, and 0
    // shows 0 seconds.
    const bool seconds = milliseconds % 1000 == 0;
    unit->setCurrentIndex(seconds ? 0 : 1);
    SetTextOf(value, plat::IntToStr(seconds ? milliseconds / 1000 : milliseconds));
}

int32_t TypedTime(const QComboBox* value, const QComboBox* unit) {
    const int64_t typed = plat::StrToIntDef(TextOf(value), 0);
    // Computed in 64 bits so the multiplication cannot overflow first. For example, 3000000 typed
    // as seconds is 3000000000 ms, past the 32-bit limit, so the result is 0.
    const int64_t ms = unit->currentIndex() == 1 ? typed : typed * 1000;
    // Wrapped around, the time would be a different and maybe negative one: none is safer.
    if (ms < std::numeric_limits<int32_t>::min() || ms > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(ms);
}

std::string TextToMemoText(const std::string& text) {
    // "#" is never the second byte of a double-byte character, so bytes can be replaced.
    std::string memo = text;
    // So "a#b#" becomes "a\nb\n".
    for (char& c : memo)
        if (c == '#') c = '\n';
    return memo;
}

}  // namespace editor
