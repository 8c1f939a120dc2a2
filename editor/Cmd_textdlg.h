// What the message and string dialogs share: a multi-line editor showing a tagged text one line
// per text line (stored with "#" between the lines), the tool bar that inserts text tags and
// variable references into it, and an OK that refuses a text whose variable signs do not pair.
#ifndef EDITOR_CMD_TEXTDLG_H
#define EDITOR_CMD_TEXTDLG_H

#include <QString>
#include <string>

#include "editor/Cmd_dialog.h"

class QIcon;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace editor {

class TTextCommandDialog : public TCommandDialog {
public:
    // messageTools adds the wait and key buttons of the message dialog.
    TTextCommandDialog(QWidget* owner, const char* objectName, const char* caption, const char* helpPage,
                       TDialogKeys keys, bool messageTools);

    // The stored text into the editor, one line per "#"-separated part; clears the modified mark.
    void TextToMemo();
    // Only after the author changed the editor: Text := its lines with "#" between them, an empty
    // line written as one blank. Otherwise Text stays exactly as it was read.
    void MemoToText();

    // The typed text must fit code page 932 and its "$" and "%" signs must pair up; otherwise a
    // box and the dialog stays open.
    void btnOKClick() override;

    void tbCutClick();
    void tbCopyClick();
    void tbPasteClick();
    void tbInsertVariable_ValueClick();
    void tbInsertVariable_StringClick();
    void tbFontColorClick();
    void tbFontNormalClick();
    void tbFontBoldClick();
    void tbFontItalicClick();
    void tbFontSizeClick();
    void tbWaitClick();
    void tbKeyClick();

    std::string Text;  // as stored: "#" between the lines

    QToolBar* ToolBar = nullptr;
    QPlainTextEdit* memMessage = nullptr;
    QToolButton* tbCut = nullptr;
    QToolButton* tbCopy = nullptr;
    QToolButton* tbPaste = nullptr;
    QToolButton* tbInsertVariable_Value = nullptr;
    QToolButton* tbInsertVariable_String = nullptr;
    QToolButton* tbFontColor = nullptr;
    QToolButton* tbFontNormal = nullptr;
    QToolButton* tbFontBold = nullptr;
    QToolButton* tbFontItalic = nullptr;
    QToolButton* tbFontSize = nullptr;
    QToolButton* tbWait = nullptr;  // message dialog only
    QToolButton* tbKey = nullptr;   // message dialog only

protected:
    // The body's layout: the tool bar and the editor are in it; a dialog adds its own controls.
    QVBoxLayout* BodyLayout = nullptr;

private:
    QToolButton* AddTool(const char* name, const char* hint, const QIcon& icon, void (TTextCommandDialog::*handler)());
    // The selection as plain text (line breaks as "\n"); empty when nothing is selected.
    QString Selection() const;
    // Replaces the selection (or inserts at the caret) with text.
    void Replace(const QString& text);
    // The track-bar pop-up under the tool bar in a mode; its position, 0 on Cancel.
    int AskStep(int32_t mode);
    void InsertVariable(bool value);
};

}  // namespace editor

#endif
