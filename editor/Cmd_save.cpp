/*
 * The @SaveCtrl dialog: six radio buttons above a stacked widget with one page per action, plus a
 * default page at index 0 shown when no action is chosen. The pages are added after the default
 * page in the same order as Choices, so radio i matches page i + 1. LoadCommand picks the page
 * from the Command parameter and fills every page's fields. SaveCommand clears the parameters and
 * writes only the chosen action's keys, so values on the other pages are dropped. The three open
 * modes are separate Command values, kept in kOpenCommands and indexed by cmbOpenMode's items.
 */
#include "editor/Cmd_save.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"

namespace editor {

namespace {

namespace keys = core::cmdkeys::SaveCtrl;

// Open modes by item of cmbOpenMode.
constexpr std::array<const char*, 3> kOpenCommands{keys::CommandOpen, keys::CommandAppend, keys::CommandCreate};

// Used both as the caption above the radios and as the default page's text.
constexpr char kChooseText[] = "実行する内容を選択してください";

// Pages get consecutive indices in the order they are added, which is what the sp page numbers and
// ShowPage depend on.
QWidget* AddPage(QStackedWidget* notebook, const char* name) {
    auto* page = new QWidget(notebook);
    page->setObjectName(QString::fromLatin1(name));
    notebook->addWidget(page);
    return page;
}

// Word wrap lets the long notes break inside the page's width.
QLabel* Note(const char* utf8, QWidget* parent) {
    QLabel* label = Caption(utf8, parent);
    label->setWordWrap(true);
    return label;
}

// The edit is a child of the page, so it is shown and hidden with it.
QLineEdit* AddEdit(QFormLayout* form, QWidget* page, const char* name, const char* caption) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    form->addRow(Caption(caption, page), edit);
    return edit;
}

// A page of captioned controls with its note below them.
QFormLayout* PageForm(QWidget* page, const char* note) {
    // Returns the inner form for the caller's rows. The note is added after the form, so it sits
    // below the controls, and the stretch keeps everything at the top.
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    if (note != nullptr) layout->addWidget(Note(note, page));
    layout->addStretch(1);
    return form;
}

// A page that only says something.
void TextPage(QWidget* page, const char* text) {
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(text, page));
    layout->addStretch(1);
}

}  // namespace

TfrmCmdSaveCtrl::TfrmCmdSaveCtrl(QWidget* owner)
    : TCommandDialog(owner, "frmCmdSaveCtrl", "セーブコントロール", "help_cmdsavectrl.htm", TDialogKeys::OkAndCancel) {
    auto* layout = new QVBoxLayout(Body);
    // No margins, so the radio panel and the pages line up with the body's edges.
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QWidget(Body);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* radios = new QVBoxLayout(top);
    radios->addWidget(Caption(kChooseText, top));
    // No QButtonGroup: the six buttons are children of top and are mutually exclusive only through
    // Qt's auto-exclusivity, which ShowPage switches off briefly.
    const auto radio = [top, radios](const char* name, const char* caption) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), top);
        button->setObjectName(QString::fromLatin1(name));
        radios->addWidget(button);
        return button;
    };
    rbAutoSave = radio("rbAutoSave", "実行状態をセーブファイルに記録する");
    rbAutoLoad = radio("rbAutoLoad", "セーブファイルから実行状態を復元する");
    rbSaveValue = radio("rbSaveValue", "変数の内容をセーブファイルに記録する");
    rbLoadValue = radio("rbLoadValue", "セーブファイルから変数の内容を復元する");
    rbOpen = radio("rbOpen", "セーブファイルを開く");
    rbClose = radio("rbClose", "セーブファイルを閉じる");
    layout->addWidget(top);

    Notebook = Named(new QStackedWidget(Body), "Notebook");
    // Index 0; it is shown when the Command parameter matches none of the actions.
    TextPage(AddPage(Notebook, "Default"), kChooseText);

    QWidget* page = AddPage(Notebook, "AutoSave");
    QFormLayout* form = PageForm(page,
                                 "実行状態の記録はサブルーチンコールされたページから行わなくてはなりません。"
                                 "セーブファイルにはサブルーチンから復帰したときの状態が記録されます。");
    edtAutoSaveFileName = AddEdit(form, page, "edtAutoSaveFileName", "セーブファイル名");

    page = AddPage(Notebook, "AutoLoad");
    form = PageForm(page, "セーブファイルがない場合、このコマンドは無視されます。");
    edtAutoLoadFileName = AddEdit(form, page, "edtAutoLoadFileName", "セーブファイル名");

    page = AddPage(Notebook, "SaveValue");
    form = PageForm(page,
                    "登録キーワードを指定して数値を記録します。記録した値はプログラムを終了しても保持し続けます。"
                    "ここで記録した数値を読み出すには同じキーワードを指定してください");
    edtSaveKey = AddEdit(form, page, "edtSaveKey", "登録キーワード");
    // A TValueCombo, so its drop-down opens the keypad through cmbSaveValueDropDown.
    cmbSaveValue = Named(new TValueCombo(page), "cmbSaveValue");
    form->addRow(Caption("保存する値", page), cmbSaveValue);

    page = AddPage(Notebook, "LoadValue");
    form = PageForm(page, "記録された数値を読み出します。記録するときに使用したキーワードを指定してください");
    edtLoadKey = AddEdit(form, page, "edtLoadKey", "登録キーワード");
    cmbLoadVariable = Named(new QComboBox(page), "cmbLoadVariable");
    // Editable, so a variable name missing from the list can still be typed.
    cmbLoadVariable->setEditable(true);
    form->addRow(Caption("代入先変数", page), cmbLoadVariable);

    page = AddPage(Notebook, "Open");
    form = PageForm(page,
                    "セーブファイルを開いた後は、必要な処理を速やかに行い、直ちに閉じてください。"
                    "長時間セーブファイルを開いたままにするとシステムとの動作競合を起こす可能性が高くなります。");
    edtOpenFileName = AddEdit(form, page, "edtOpenFileName", "セーブファイル名");
    cmbOpenMode = Named(new QComboBox(page), "cmbOpenMode");
    // The item order must match kOpenCommands, because LoadCommand and SaveCommand convert between
    // the two by index.
    for (const char* item : {"読み込みのみ", "追記書き込み", "新規書き込み"}) cmbOpenMode->addItem(QString::fromUtf8(item));
    form->addRow(Caption("モード", page), cmbOpenMode);

    TextPage(AddPage(Notebook, "Close"), "パラメータはありません");
    layout->addWidget(Notebook, 1);

    // Connected to clicked, not toggled, so the setChecked calls in ShowPage do not switch pages;
    // ShowPage sets the page itself.
    connect(rbAutoSave, &QRadioButton::clicked, this, [this] { rbAutoSaveClick(); });
    connect(rbAutoLoad, &QRadioButton::clicked, this, [this] { rbAutoLoadClick(); });
    connect(rbSaveValue, &QRadioButton::clicked, this, [this] { rbSaveValueClick(); });
    connect(rbLoadValue, &QRadioButton::clicked, this, [this] { rbLoadValueClick(); });
    connect(rbOpen, &QRadioButton::clicked, this, [this] { rbOpenClick(); });
    connect(rbClose, &QRadioButton::clicked, this, [this] { rbCloseClick(); });
    cmbSaveValue->OnDropDown = [this] { cmbSaveValueDropDown(); };
    resize(520, 480);
}

// The order here defines the radio-to-page mapping ShowPage relies on.
std::array<QRadioButton*, 6> TfrmCmdSaveCtrl::Choices() const {
    return {rbAutoSave, rbAutoLoad, rbSaveValue, rbLoadValue, rbOpen, rbClose};
}

void TfrmCmdSaveCtrl::ShowPage(int32_t page) {
    for (size_t i = 0; i < Choices().size(); ++i) {
        QRadioButton* button = Choices()[i];
        // Exclusive buttons refuse to be unchecked one by one; the default page has none checked.
        button->setAutoExclusive(false);
        // Example: page 5 (Open) checks only i = 4, rbOpen; page 0 leaves all six unchecked.
        button->setChecked(static_cast<int32_t>(i) + 1 == page);
        button->setAutoExclusive(true);
    }
    Notebook->setCurrentIndex(page);
}

void TfrmCmdSaveCtrl::SetVariableList() {
    FillCombo(cmbLoadVariable, ValueVarNames(ZorbelCtrl, false));
}

void TfrmCmdSaveCtrl::LoadCommand(const core::TZorbelCommand& command) {
    SetVariableList();
    // Reset first so a command that is not an open command still shows the first mode.
    cmbOpenMode->setCurrentIndex(0);
    const std::string what = command.ReadString(keys::Command, keys::CommandDefault);
    // An unknown or default Command value leaves the default page, with no radio checked.
    int32_t page = spDefault;
    if (what == keys::CommandAutoSave) page = spAutoSave;
    else if (what == keys::CommandAutoLoad) page = spAutoLoad;
    else if (what == keys::CommandSaveValue) page = spSaveValue;
    else if (what == keys::CommandLoadValue) page = spLoadValue;
    else if (what == keys::CommandClose) page = spClose;
    // Example: CommandAppend matches mode 1, so the Open page is shown with the second item
    // selected.
    for (size_t mode = 0; mode < kOpenCommands.size(); ++mode) {
        if (what != kOpenCommands[mode]) continue;
        page = spOpen;
        cmbOpenMode->setCurrentIndex(static_cast<int>(mode));
    }
    ShowPage(page);

    // Every page is filled, so switching pages keeps what the command held.
    const std::string fileName = command.ReadString(keys::FileName, keys::TextDefault);
    SetTextOf(edtAutoSaveFileName, fileName);
    SetTextOf(edtAutoLoadFileName, fileName);
    SetTextOf(edtOpenFileName, fileName);
    const std::string key = command.ReadString(keys::Key, keys::TextDefault);
    SetTextOf(edtSaveKey, key);
    SetTextOf(edtLoadKey, key);
    SetTextOf(cmbSaveValue, command.ReadString(keys::Value, keys::TextDefault));
    SetTextOf(cmbLoadVariable, command.ReadString(keys::Variable, keys::TextDefault));
}

void TfrmCmdSaveCtrl::SaveCommand(core::TZorbelCommand& command) {
    // Cleared first, so keys belonging to a previously chosen action do not survive a change of
    // action.
    command.Params.Clear();
    // With no radio checked, nothing is written, not even Command, so the command keeps no
    // parameters.
    if (rbAutoSave->isChecked()) {
        command.WriteString(keys::Command, keys::CommandAutoSave);
        command.WriteString(keys::FileName, TextOf(edtAutoSaveFileName));
    } else if (rbAutoLoad->isChecked()) {
        command.WriteString(keys::Command, keys::CommandAutoLoad);
        command.WriteString(keys::FileName, TextOf(edtAutoLoadFileName));
    } else if (rbSaveValue->isChecked()) {
        command.WriteString(keys::Command, keys::CommandSaveValue);
        command.WriteString(keys::Key, TextOf(edtSaveKey));
        command.WriteString(keys::Value, TextOf(cmbSaveValue));
    } else if (rbLoadValue->isChecked()) {
        command.WriteString(keys::Command, keys::CommandLoadValue);
        command.WriteString(keys::Key, TextOf(edtLoadKey));
        command.WriteString(keys::Variable, TextOf(cmbLoadVariable));
    } else if (rbOpen->isChecked()) {
        const int mode = cmbOpenMode->currentIndex();
        // currentIndex is -1 only for an empty combo; any index outside the table falls back to
        // the plain open command.
        const bool known = mode >= 0 && mode < static_cast<int>(kOpenCommands.size());
        command.WriteString(keys::Command, known ? kOpenCommands[static_cast<size_t>(mode)] : keys::CommandOpen);
        command.WriteString(keys::FileName, TextOf(edtOpenFileName));
    } else if (rbClose->isChecked()) {
        command.WriteString(keys::Command, keys::CommandClose);
    }
}

// A click only switches the page; the fields keep their text until SaveCommand picks the ones that
// belong to the chosen action.
void TfrmCmdSaveCtrl::rbAutoSaveClick() { Notebook->setCurrentIndex(spAutoSave); }
void TfrmCmdSaveCtrl::rbAutoLoadClick() { Notebook->setCurrentIndex(spAutoLoad); }
void TfrmCmdSaveCtrl::rbSaveValueClick() { Notebook->setCurrentIndex(spSaveValue); }
void TfrmCmdSaveCtrl::rbLoadValueClick() { Notebook->setCurrentIndex(spLoadValue); }
void TfrmCmdSaveCtrl::rbOpenClick() { Notebook->setCurrentIndex(spOpen); }
void TfrmCmdSaveCtrl::rbCloseClick() { Notebook->setCurrentIndex(spClose); }

void TfrmCmdSaveCtrl::cmbSaveValueDropDown() { PopupKeypad(cmbSaveValue, 2, ZorbelCtrl); }

}  // namespace editor
