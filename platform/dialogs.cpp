#include "platform/dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "platform/cp932.h"
#include "platform/qtext.h"

namespace plat {

namespace {
DialogService* g_service = nullptr;
}

DialogService& Dialogs() {
    static QtDialogs qt;
    return g_service ? *g_service : qt;
}

void SetDialogs(DialogService* service) { g_service = service; }

int QtDialogs::MessageDlg(const std::string& text, MsgKind kind, unsigned buttons) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    switch (kind) {
        case MsgKind::Warning: icon = QMessageBox::Warning; title = QStringLiteral("警告"); break;
        case MsgKind::Error: icon = QMessageBox::Critical; title = QStringLiteral("エラー"); break;
        case MsgKind::Information: icon = QMessageBox::Information; title = QStringLiteral("情報"); break;
        case MsgKind::Confirmation: icon = QMessageBox::Question; title = QStringLiteral("確認"); break;
        case MsgKind::Plain: title = QCoreApplication::applicationName(); break;
    }
    QMessageBox box(icon, title, ToQ(text));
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
    if (!set) set = QMessageBox::Ok;
    box.setStandardButtons(set);
    const int clicked = box.exec();
    for (const auto& m : map)
        if (clicked == m.button) return m.result;
    return (buttons & mbCancel) ? mrCancel : mrOk;
}

void QtDialogs::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), ToQ(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    const QString result = QInputDialog::getText(nullptr, ToQ(caption), ToQ(prompt), QLineEdit::Normal, ToQ(value), &ok);
    if (ok) value = FromQ(result);
    return ok;
}

std::string QtDialogs::OpenFileName(const std::string& caption, const std::string& folder, const std::string& filter) {
    const QString path = QFileDialog::getOpenFileName(nullptr, ToQ(caption), ToQ(folder), ToQ(filter));
    return path.isEmpty() ? std::string() : FromQ(path);
}

std::string QtDialogs::SaveFileName(const std::string& caption, const std::string& folder, const std::string& filter) {
    const QString path = QFileDialog::getSaveFileName(nullptr, ToQ(caption), ToQ(folder), ToQ(filter));
    return path.isEmpty() ? std::string() : FromQ(path);
}

bool QtDialogs::PickColor(unsigned& color) {
    const QColor initial(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QColor picked = QColorDialog::getColor(initial);
    if (!picked.isValid()) return false;
    color = static_cast<unsigned>(picked.red()) | (static_cast<unsigned>(picked.green()) << 8) |
            (static_cast<unsigned>(picked.blue()) << 16);
    return true;
}

bool ScriptedDialogs::Next(Answer& answer) {
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
}

int ScriptedDialogs::MessageDlg(const std::string& text, MsgKind kind, unsigned buttons) {
    boxes.push_back({"message", kind, text, buttons, {}});
    Answer answer;
    if (Next(answer)) return answer.result;
    const std::pair<unsigned, int> order[] = {{mbOK, mrOk},       {mbYes, mrYes}, {mbAbort, mrAbort},
                                              {mbIgnore, mrIgnore}, {mbNo, mrNo},   {mbCancel, mrCancel}};
    for (const auto& [bit, result] : order)
        if (buttons & bit) return result;
    return mrOk;
}

void ScriptedDialogs::ShowMessage(const std::string& text) {
    boxes.push_back({"show", MsgKind::Plain, text, mbOK, {}});
    Answer answer;
    Next(answer);
}

bool ScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    boxes.push_back({"input", MsgKind::Plain, prompt, mbOKCancel, caption});
    Answer answer;
    if (!Next(answer) || answer.result != mrOk) return false;
    value = answer.text;
    return true;
}

std::string ScriptedDialogs::OpenFileName(const std::string& caption, const std::string&, const std::string&) {
    boxes.push_back({"open", MsgKind::Plain, {}, 0, caption});
    Answer answer;
    return Next(answer) && answer.result == mrOk ? answer.text : std::string();
}

std::string ScriptedDialogs::SaveFileName(const std::string& caption, const std::string&, const std::string&) {
    boxes.push_back({"save", MsgKind::Plain, {}, 0, caption});
    Answer answer;
    return Next(answer) && answer.result == mrOk ? answer.text : std::string();
}

bool ScriptedDialogs::PickColor(unsigned& color) {
    boxes.push_back({"color", MsgKind::Plain, {}, 0, {}});
    Answer answer;
    if (!Next(answer) || answer.result != mrOk) return false;
    color = static_cast<unsigned>(StrToIntDef(answer.text, static_cast<int32_t>(color)));
    return true;
}

}  // namespace plat
