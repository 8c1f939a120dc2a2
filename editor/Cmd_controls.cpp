#include "editor/Cmd_controls.h"

#include <QFont>
#include <QLabel>

#include "core/var_ctrl.h"
#include "editor/Oqy_ctrl.h"

namespace editor {

namespace {

core::TVariableListOption ListOption(bool system) {
    core::TVariableListOption option;
    option.Decorate = true;
    option.Plain = true;
    option.Scoped = true;
    option.System = system;
    return option;
}

}  // namespace

QComboBox* NewList(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* combo = NewControl<QComboBox>(parent, name);
    for (const char* item : items) combo->addItem(QString::fromUtf8(item));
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

}  // namespace editor
