/*
 * Gives each command dialog a Body widget above a row of OK, Cancel and Help buttons, and runs it
 * through Execute. LoadCommand fills the controls, BeforeRun prepares them, the dialog runs
 * modally, and SaveCommand writes back only after OK. OK first checks every typed text in the
 * window, and the dialog stays open while any text holds characters the conversion cannot store.
 * Lists filled by FillCombo keep each item's stored bytes beside its shown text, and ItemText uses
 * those bytes first.
 */
#include "editor/Cmd_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/list_helpers.h"
#include "editor/Frmvalue.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

namespace {

QPushButton* AddButton(QHBoxLayout* row, QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter is handled by the dialog itself (keyPressEvent), never by whichever button has focus.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// Enter inside a multi-line editor must not press OK, so keyPressEvent asks this.
bool IsTextEditor(const QWidget* widget) {
    return qobject_cast<const QPlainTextEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr;
}

// The code page 932 form of an item: its stored bytes, else its shown text.
std::string ItemText(const QComboBox* combo, int index) {
    const QVariant bytes = combo->itemData(index);
    // Items added by FillCombo carry their bytes as data. Items added without data, as by NewList,
    // fall back to converting the shown text.
    return bytes.isValid() ? bytes.toByteArray().toStdString() : plat::FromQ(combo->itemText(index));
}

std::vector<std::string> ItemTexts(const QComboBox* combo) {
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i) items.push_back(ItemText(combo, i));
    return items;
}

// The buttons were made before a dialog's own controls and so come first in the tab order;
// the run starts in the first control that takes focus instead (Tab still reaches the buttons).
void FocusFirstControl(QWidget& body) {
    // The focus chain is circular, so the walk ends when it wraps round to the window. If Body has
    // no enabled, visible, tab-focusable descendant, nothing gets the focus.
    for (QWidget* w = body.nextInFocusChain(); w != body.window(); w = w->nextInFocusChain()) {
        if (body.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() &&
            w->isVisibleTo(body.window())) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace

TCommandDialog::TCommandDialog(QWidget* owner, const char* objectName, const char* caption, const char* helpPage,
                               TDialogKeys keys)
    : QDialog(owner), helpPage_(helpPage), keys_(keys) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(QString::fromUtf8(caption));
    auto* layout = new QVBoxLayout(this);
    // The dialog's own controls go in Body. Its stretch of 1 gives it all the extra height and
    // keeps the button row at the bottom.
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    layout->addWidget(Body, 1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    btnOK = AddButton(row, this, "btnOK", "OK");
    btnCancel = AddButton(row, this, "btnCancel", "Cancel");
    btnHelp = AddButton(row, this, "btnHelp", "Help");
    layout->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnOKClick(); }); });
    // Cancel closes without the text check that OK runs.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnHelpClick(); }); });
}

bool TCommandDialog::Execute(core::TZorbelCommand& command) {
    LoadCommand(command);
    BeforeRun();
    // This runs only when LoadCommand and BeforeRun left nothing focused.
    if (focusWidget() == nullptr) FocusFirstControl(*Body);
    // Cancel returns false and leaves the command as it was.
    if (exec() != QDialog::Accepted) return false;
    SaveCommand(command);
    return true;
}

void TCommandDialog::btnOKClick() {
    // A failed check has already shown its message, and the dialog stays open so the text can be
    // corrected.
    if (CheckTypedTexts(*this)) accept();
}

void TCommandDialog::btnHelpClick() {
    if (ZorbelCtrl != nullptr && ZorbelCtrl->Help) ZorbelCtrl->Help->ShowHelp(helpPage_, false);
}

void TCommandDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // With TDialogKeys::None, Escape is swallowed and does not close the dialog; with any
            // other setting it goes through Cancel.
            if (keys_ != TDialogKeys::None) btnCancel->click();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The event is accepted in every case, so QDialog's own default-button handling never
            // sees Enter.
            if (keys_ == TDialogKeys::OkAndCancel && !IsTextEditor(focusWidget())) btnOK->click();
            event->accept();
            return;
        default: QDialog::keyPressEvent(event);
    }
}

bool CheckTypedTexts(const QWidget& window) {
    QString missing;
    auto check = [&missing](const QString& text) {
        std::string ignored;
        QString more;
        if (plat::TryFromQ(text, ignored, more))
            return;
        // By code point, so two characters outside the basic plane stay whole.
        for (const char32_t c : more.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            // Each character is listed once, however often and wherever it occurs.
            if (!missing.contains(one)) missing += one;
        }
    };
    // findChildren also finds hidden controls, so texts on pages not shown are checked too.
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) check(edit->text());
    for (const QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>()) check(edit->toPlainText());
    for (const QTextEdit* edit : window.findChildren<QTextEdit*>()) check(edit->toPlainText());
    if (missing.isEmpty()) return true;
    plat::Dialogs().MessageBox(QString::fromUtf8("入力された文字列には使えない文字が含まれています：") + missing,
                               plat::MsgKind::Error, plat::mbOK);
    return false;
}

std::string TextOf(const QLineEdit* edit) { return plat::FromQ(edit->text()); }
std::string TextOf(const QComboBox* combo) { return plat::FromQ(combo->currentText()); }
void SetTextOf(QLineEdit* edit, const std::string& text) { edit->setText(plat::ToQ(text)); }
void SetTextOf(QComboBox* combo, const std::string& text) { combo->setEditText(plat::ToQ(text)); }

void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
    combo->clear();
    // The shown text is converted, and the original bytes are kept as item data so ItemText can
    // return them unchanged.
    for (const std::string& item : items) combo->addItem(plat::ToQ(item), QByteArray::fromStdString(item));
    combo->setCurrentIndex(-1);
}

void FillCombo(QComboBox* combo, const plat::TStringList& items) { FillCombo(combo, items.Lines()); }

void ComboSelectText(QComboBox* combo, const std::string& text) {
    int index = combo->currentIndex();
    // The selection changes only when core::ComboSelectText returns true; otherwise the current
    // index stays.
    if (core::ComboSelectText(ItemTexts(combo), index, text)) combo->setCurrentIndex(index);
}

std::string ComboGetText(const QComboBox* combo) { return core::ComboGetText(ItemTexts(combo), combo->currentIndex()); }

std::string ChooseDataFile(TZorbelCtrl& ctrl, const char* filter) {
    // Returns empty when CheckSaved refuses or the file dialog is cancelled; otherwise it returns
    // whatever ImportDataFile gives for the picked file.
    if (!ctrl.CheckSaved()) return {};
    const std::filesystem::path picked = plat::Dialogs().OpenFileName("", ctrl.DocumentFolder, plat::J(filter));
    if (picked.empty()) return {};
    return ctrl.ImportDataFile(picked);
}

TValueCombo::TValueCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The box holds one value: Enter must not collect typed values as items.
    setInsertPolicy(QComboBox::NoInsert);
}

void TValueCombo::showPopup() {
    // When OnDropDown is set, it replaces the list popup entirely.
    if (OnDropDown) {
        plat::Guarded([this] { OnDropDown(); });
        return;
    }
    QComboBox::showPopup();
}

void PopupKeypad(QComboBox* combo, uint8_t mode, TZorbelCtrl* ctrl) {
    // The keypad form is shared: each call overwrites Mode and ZorbelCtrl before Popup, and
    // nothing happens while the form does not exist.
    if (frmValueEdit == nullptr) return;
    frmValueEdit->Mode = mode;
    frmValueEdit->ZorbelCtrl = ctrl;
    frmValueEdit->Popup(combo);
}

QLabel* Caption(const char* utf8, QWidget* parent) { return new QLabel(QString::fromUtf8(utf8), parent); }

}  // namespace editor
