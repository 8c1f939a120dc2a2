/*
 * Picks the dialog service in force and implements the Qt one. The code page 932 entry points
 * convert their text to QString and pass it to the virtual QString boxes, so an installed double
 * receives every call. The Qt boxes translate button bits to Qt standard buttons and back to modal
 * results. The input box keeps asking until the text converts to code page 932 or is cancelled.
 * The file dialogs return host paths, and the colour dialog converts to and from 0x00BBGGRR.
 */
#include "platform/dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/qtext.h"
#include "platform/services.h"

namespace plat {

// The installed service is looked up on every call, so installing or removing one takes effect at
// once. The Qt fallback is built on the first call.
DialogService& Dialogs() {
    static QtDialogs qt;
    DialogService* installed = CurrentServices().dialogs;
    return installed ? *installed : qt;
}

// Not virtual: it only converts, so a double implements MessageBox alone and still sees these
// calls.
int DialogService::MessageDlg(const std::string& text, MsgKind kind, unsigned buttons, unsigned defaultButton) {
    return MessageBox(ToQ(text), kind, buttons, defaultButton);
}

void DialogService::ShowMessage(const std::string& text) { ShowMessageBox(ToQ(text)); }

// Always an error box with only OK; its text comes from ShownError.
void ShowError(const std::exception& e) {
    Dialogs().MessageBox(ShownError(e), MsgKind::Error, mbOK);
}

int QtDialogs::MessageBox(const QString& text, MsgKind kind, unsigned buttons, unsigned defaultButton) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    switch (kind) {
        case MsgKind::Warning: icon = QMessageBox::Warning; title = QStringLiteral("警告"); break;
        case MsgKind::Error: icon = QMessageBox::Critical; title = QStringLiteral("エラー"); break;
        case MsgKind::Information: icon = QMessageBox::Information; title = QStringLiteral("情報"); break;
        case MsgKind::Confirmation: icon = QMessageBox::Question; title = QStringLiteral("確認"); break;
        case MsgKind::Plain: title = ApplicationTitle(); break;
    }
    QMessageBox box(icon, title, text);
    // One table serves three steps: building the button set, choosing the default button, and
    // turning the clicked button back into a modal result.
    struct Map { unsigned bit; QMessageBox::StandardButton button; int result; };
    const Map map[] = {
        {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},
    };
    QMessageBox::StandardButtons set;
    for (const auto& m : map)
        if (buttons & m.bit) set |= m.button;
    // A buttons value with no known bit, such as 0, still gets an OK button, so the box can always
    // be closed.
    if (!set) set = QMessageBox::Ok;
    box.setStandardButtons(set);
    // Left to itself, Return presses the button the box picks by its role: Ignore of Abort and
    // Ignore, whatever the text asks for.
    for (const auto& m : map)
        if (defaultButton == m.bit && (buttons & m.bit)) box.setDefaultButton(m.button);
    const int clicked = box.exec();
    for (const auto& m : map)
        if (clicked == m.button) return m.result;
    // A result that matches no button of the table counts as mrCancel when Cancel was offered, and
    // as mrOk otherwise.
    return (buttons & mbCancel) ? mrCancel : mrOk;
}

void QtDialogs::ShowMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    const QString offered = ToQ(value);
    QString text = offered;
    // Each pass builds a fresh box seeded with the last text, so the user's edits survive the
    // warning.
    for (;;) {
        QInputDialog box;
        box.setObjectName(QStringLiteral("InputQuery"));
        box.setInputMode(QInputDialog::TextInput);
        box.setWindowTitle(ToQ(caption));
        box.setLabelText(ToQ(prompt));
        box.setTextValue(text);
        if (box.exec() != QDialog::Accepted) return false;
        text = box.textValue();
        // The text as offered keeps its own bytes: some characters have two codes, and the
        // way back from the screen's form would pick one of them.
        if (text == offered) return true;
        std::string bytes;
        QString missing;
        // On failure, missing holds each character that did not convert, each named once.
        if (TryFromQ(text, bytes, missing)) {
            value = bytes;
            return true;
        }
        // Stored, these characters would come back as "?": the user fixes the text or cancels.
        MessageBox(QStringLiteral("入力された文字列には使えない文字が含まれています：") + missing +
                       QStringLiteral("\nこれらの文字を除くか、ほかの文字に置き換えてください。"),
                   MsgKind::Warning, mbOK);
    }
}

std::filesystem::path QtDialogs::OpenFileName(const std::string& caption, const std::filesystem::path& folder,
                                              const std::string& filter) {
    // Qt's empty result means cancelled; it maps to an empty path rather than the current folder.
    const QString path = QFileDialog::getOpenFileName(nullptr, ToQ(caption), ShownPath(folder), ToQ(filter));
    return path.isEmpty() ? std::filesystem::path() : HostPathFromQ(path);
}

std::filesystem::path QtDialogs::SaveFileName(const std::string& caption, const std::filesystem::path& folder,
                                              const std::string& filter) {
    const QString path = QFileDialog::getSaveFileName(nullptr, ToQ(caption), ShownPath(folder), ToQ(filter));
    return path.isEmpty() ? std::filesystem::path() : HostPathFromQ(path);
}

bool QtDialogs::PickColor(unsigned& color) {
    // Red is the low byte: 0x0000FF becomes QColor(255, 0, 0), and the picked colour is packed
    // back the same way.
    const QColor initial(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QColor picked = QColorDialog::getColor(initial);
    if (!picked.isValid()) return false;
    color = static_cast<unsigned>(picked.red()) | (static_cast<unsigned>(picked.green()) << 8) |
            (static_cast<unsigned>(picked.blue()) << 16);
    return true;
}

}  // namespace plat
