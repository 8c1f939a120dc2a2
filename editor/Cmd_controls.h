// Small builders the editor's dialogs share: named controls, fixed lists, the lookup of a stored
// word among a list's words, the variable lists the dialogs offer, the time fields of seconds or
// milliseconds, and the "#"-separated form of a multi-line text.
#ifndef EDITOR_CMD_CONTROLS_H
#define EDITOR_CMD_CONTROLS_H

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <cstdint>
#include <array>
#include <initializer_list>
#include <string>

#include "editor/Cmd_dialog.h"
#include "platform/strings.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace editor {

// Gives a control its component name, so tests and the author's tools find it by that name.
template <class T>
T* Named(T* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A new control with its component name.
template <class T>
T* NewControl(QWidget* parent, const char* name) {
    return Named(new T(parent), name);
}

// The index of word among words, compared exactly; missing when it is none of them.
template <size_t N>
int WordIndex(const std::array<const char*, N>& words, const std::string& word, int missing = -1) {
    for (size_t i = 0; i < N; ++i)
        if (word == words[i]) return static_cast<int>(i);
    return missing;
}

// A check box with a UTF-8 caption.
QCheckBox* NewCheck(QWidget* parent, const char* name, const char* utf8);

// A push button with a UTF-8 caption that Enter never presses by having the focus: the dialogs
// handle Enter themselves.
QPushButton* NewButton(QWidget* parent, const char* name, const char* utf8);

// The rows of a data file choice in grid rows row and row + 1: the caption, then the name's edit
// "edtFileName" beside the "参照(&S)" button "btnFileNameSet".
void AddFileRow(QGridLayout* grid, int row, QWidget* parent, const char* caption, QLineEdit*& edit,
                QPushButton*& button);

// Lays a settings window out: its pages above a row of the buttons "OK" (the default one),
// "Cancel" and "Help", which it makes.
void AddSettingsButtons(QWidget& window, QWidget* pages, QPushButton*& ok, QPushButton*& cancel, QPushButton*& help);

// A drop-down list (no typing) with fixed UTF-8 items and no selection.
QComboBox* NewList(QWidget* parent, const char* name, std::initializer_list<const char*> items = {});

// The heading line above a dialog's controls.
QLabel* Header(const char* utf8, QWidget* parent);

// Which variables a list offers: numeric or string names between their signs, without or
// with the system variables after the declared ones. Empty without a controller.
plat::TStringList ValueVarNames(TZorbelCtrl* ctrl, bool system);
plat::TStringList StringVarNames(TZorbelCtrl* ctrl, bool system);

// The document's layer names in their order; empty without a controller.
plat::TStringList LayerNames(TZorbelCtrl* ctrl);

// Time fields: a value box beside a unit list whose item 0 is seconds and item 1 milliseconds.
// A time of whole seconds is shown in seconds, any other in milliseconds.
void ShowTime(QComboBox* value, QComboBox* unit, int32_t milliseconds);
// The time typed, in milliseconds (any unit item but 1 counts as seconds); 0 for a text that is
// no integer and for a time whose milliseconds a 32-bit integer cannot hold.
int32_t TypedTime(const QComboBox* value, const QComboBox* unit);

// A stored text whose lines are separated by "#" as the lines of a text editor ("\n" between
// them); a "#" at the very end leaves an empty last line.
std::string TextToMemoText(const std::string& text);

}  // namespace editor

#endif
