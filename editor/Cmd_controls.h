// Small builders the simple command dialogs share: named controls, fixed lists, the lookup of
// a stored word among a list's words, and the variable lists the dialogs offer.
#ifndef EDITOR_CMD_CONTROLS_H
#define EDITOR_CMD_CONTROLS_H

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <array>
#include <initializer_list>
#include <string>

#include "editor/Cmd_dialog.h"
#include "platform/strings.h"

namespace editor {

// A control with its component name, so tests and the author's tools find it by that name.
template <class T>
T* NewControl(QWidget* parent, const char* name) {
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The index of word among words, compared exactly; -1 when it is none of them.
template <size_t N>
int WordIndex(const std::array<const char*, N>& words, const std::string& word) {
    for (size_t i = 0; i < N; ++i)
        if (word == words[i]) return static_cast<int>(i);
    return -1;
}

// A drop-down list (no typing) with fixed UTF-8 items and no selection.
QComboBox* NewList(QWidget* parent, const char* name, std::initializer_list<const char*> items = {});

// The heading line above a dialog's controls.
QLabel* Header(const char* utf8, QWidget* parent);

// Which variables a list offers: numeric or string names between their signs, without or
// with the system variables after the declared ones. Empty without a controller.
plat::TStringList ValueVarNames(TZorbelCtrl* ctrl, bool system);
plat::TStringList StringVarNames(TZorbelCtrl* ctrl, bool system);

}  // namespace editor

#endif
