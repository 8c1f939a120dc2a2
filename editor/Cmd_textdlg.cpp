/*
 * Base of the text command dialogs: a tool bar of edit and tag tools above a plain-text editor,
 * with the stored text kept in Text. TextToMemo shows Text in the editor. MemoToText builds Text
 * back by joining the editor's lines with '#', and does so only when the editor changed since the
 * last conversion. btnOKClick checks the typed characters, converts, and lets variable expansion
 * reject the text before accepting. The tool buttons leave the focus in the editor and insert
 * variable references or tags at, or around, the current selection.
 */
#include "editor/Cmd_textdlg.h"

#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/var_ctrl.h"
#include "editor/Cmd_controls.h"
#include "editor/Flag_sel.h"
#include "editor/Frmfont.h"
#include "editor/Images.h"
#include "editor/Oqy_ctrl.h"
#include "platform/bitmap.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/strings.h"

namespace editor {

namespace {

// Tool pictures by index: 0 cut, 1 copy, 2 paste (the main tool bar's), then 3 numeric variable,
// 4 string variable, 5 colour, 6 normal, 7 bold, 8 italic, 9 size, 10 wait, 11 key.
enum TToolImage : size_t { tiCut, tiCopy, tiPaste, tiValue, tiString, tiColor, tiNormal, tiBold, tiItalic, tiSize, tiWait, tiKey };

const QColor kInk(40, 40, 40);

// A letter or sign on a 16 x 16 grid, at two sizes, with something more drawn over it.
QIcon GlyphIcon(const QString& glyph, bool bold, bool italic, const QColor& colour,
                const std::function<void(QPainter&)>& more = {}) {
    // Each pixmap is drawn on a 16-unit grid scaled to its size, so the 32-pixel picture is the
    // 16-pixel drawing doubled.
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        QFont font(QStringLiteral("Sans"));
        // A glyph of more than one character, such as KEY, gets the small 7-pixel font so that it
        // fits the width.
        font.setPixelSize(glyph.size() > 1 ? 7 : 12);
        font.setBold(bold);
        font.setItalic(italic);
        p.setFont(font);
        p.setPen(colour);
        // The text box ends at 14, leaving the bottom rows for marks such as the colour bars drawn
        // from 13.
        p.drawText(QRectF(0, 0, 16, 14), Qt::AlignCenter, glyph);
        if (more) more(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Drawn for each dialog: pixmaps must not outlive the application, as a static set would.
std::vector<QIcon> ToolImages() {
    // Entries 4 to 6 of the main tool bar's pictures are used as cut, copy and paste, so that list
    // must hold at least seven.
    const std::vector<QIcon> main = DrawToolBarImages();
    // The pushes below follow TToolImage's order from tiValue to tiKey; a new picture must keep
    // the enum and this list in step.
    std::vector<QIcon> icons{main[4], main[5], main[6]};
    icons.push_back(GlyphIcon(QStringLiteral("%"), true, false, QColor(30, 110, 40)));
    icons.push_back(GlyphIcon(QStringLiteral("$"), true, false, QColor(40, 90, 190)));
    icons.push_back(GlyphIcon(QStringLiteral("A"), true, false, kInk, [](QPainter& p) {
        p.fillRect(QRectF(2, 13, 4, 2.5), QColor(220, 40, 40));
        p.fillRect(QRectF(6, 13, 4, 2.5), QColor(40, 170, 60));
        p.fillRect(QRectF(10, 13, 4, 2.5), QColor(40, 90, 200));
    }));
    icons.push_back(GlyphIcon(QStringLiteral("N"), false, false, kInk));
    icons.push_back(GlyphIcon(QStringLiteral("B"), true, false, kInk));
    icons.push_back(GlyphIcon(QStringLiteral("I"), false, true, kInk));
    icons.push_back(GlyphIcon(QStringLiteral("A"), false, false, kInk, [](QPainter& p) {
        p.setPen(QPen(QColor(200, 40, 40), 1.4));
        p.drawLine(QPointF(13, 2), QPointF(13, 8));
        p.drawLine(QPointF(11, 4), QPointF(13, 2));
        p.drawLine(QPointF(15, 4), QPointF(13, 2));
    }));
    // An empty glyph: the clock face and its hands are the whole picture.
    icons.push_back(GlyphIcon(QString(), false, false, kInk, [](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 6, 6);
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 8));
    }));
    icons.push_back(GlyphIcon(QStringLiteral("KEY"), true, false, kInk, [](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 3.5, 15, 9), 2, 2);
    }));
    return icons;
}

}  // namespace

TTextCommandDialog::TTextCommandDialog(QWidget* owner, const char* objectName, const char* caption,
                                       const char* helpPage, TDialogKeys keys, bool messageTools)
    : TCommandDialog(owner, objectName, caption, helpPage, keys) {
    BodyLayout = new QVBoxLayout(Body);
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(Body);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    memMessage = new QPlainTextEdit(Body);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    memMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memMessage->setTabChangesFocus(true);

    // Drawn once per dialog and indexed by TToolImage.
    const std::vector<QIcon> images = ToolImages();
    tbCut = AddTool("tbCut", "切り取り", images[tiCut], &TTextCommandDialog::tbCutClick);
    tbCopy = AddTool("tbCopy", "コピー", images[tiCopy], &TTextCommandDialog::tbCopyClick);
    // The paste hint's wording differs between the two kinds of dialog.
    tbPaste = AddTool("tbPaste", messageTools ? "貼り付け" : "貼りつけ", images[tiPaste], &TTextCommandDialog::tbPasteClick);
    ToolBar->addSeparator();
    tbInsertVariable_Value = AddTool("tbInsertVariable_Value", "数値変数の挿入", images[tiValue],
                                     &TTextCommandDialog::tbInsertVariable_ValueClick);
    tbInsertVariable_String = AddTool("tbInsertVariable_String", "文字列変数の挿入", images[tiString],
                                      &TTextCommandDialog::tbInsertVariable_StringClick);
    ToolBar->addSeparator();
    tbFontColor = AddTool("tbFontColor", "文字の色を変更", images[tiColor], &TTextCommandDialog::tbFontColorClick);
    tbFontNormal = AddTool("tbFontNormal", "通常", images[tiNormal], &TTextCommandDialog::tbFontNormalClick);
    tbFontBold = AddTool("tbFontBold", "太字", images[tiBold], &TTextCommandDialog::tbFontBoldClick);
    tbFontItalic = AddTool("tbFontItalic", "斜体", images[tiItalic], &TTextCommandDialog::tbFontItalicClick);
    tbFontSize = AddTool("tbFontSize", "サイズ変更", images[tiSize], &TTextCommandDialog::tbFontSizeClick);
    // Only dialogs built with messageTools get the wait and key tools.
    if (messageTools) {
        ToolBar->addSeparator();
        tbWait = AddTool("tbWait", "一定時間停止", images[tiWait], &TTextCommandDialog::tbWaitClick);
        tbKey = AddTool("tbKey", "キーを押すまで停止", images[tiKey], &TTextCommandDialog::tbKeyClick);
    }
    BodyLayout->addWidget(ToolBar);
    BodyLayout->addWidget(memMessage, 1);
}

QToolButton* TTextCommandDialog::AddTool(const char* name, const char* hint, const QIcon& icon,
                                         void (TTextCommandDialog::*handler)()) {
    auto* button = new QToolButton(ToolBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setIcon(icon);
    button->setAutoRaise(true);
    // The editor keeps the focus, and with it the selection the tag goes around.
    button->setFocusPolicy(Qt::NoFocus);
    ToolBar->addWidget(button);
    // Each click runs the handler through the member pointer on this dialog, wrapped in Guarded.
    connect(button, &QToolButton::clicked, this, [this, handler] { plat::Guarded([this, handler] { (this->*handler)(); }); });
    return button;
}

// ---------------------------------------------------------------- text and editor

void TTextCommandDialog::TextToMemo() {
    // Cleared even for an empty Text, so an earlier command's text never remains in the editor.
    memMessage->clear();
    if (!Text.empty()) memMessage->setPlainText(plat::ToQ(TextToMemoText(Text)));
    // Marked unmodified so that MemoToText keeps Text exactly as loaded when the user never
    // touches the editor.
    memMessage->document()->setModified(false);
}

void TTextCommandDialog::MemoToText() {
    if (!memMessage->document()->isModified()) return;
    // The editor's lines as a string list reads them: a line break at the very end opens no
    // line of its own, and an empty editor has none.
    plat::TStringList lines;
    lines.SetText(plat::FromQ(memMessage->toPlainText()));
    // Lines are joined with '#', and no '#' follows the last one.
    Text.clear();
    for (int32_t i = 0; i < lines.Count(); ++i) {
        Text += lines[i];
        // Example: the lines a, an empty one and b give a# #b; an empty line becomes a single
        // space so that it still stands between two separators.
        if (lines[i].empty()) Text += ' ';
        if (i + 1 < lines.Count()) Text += '#';
    }
    // Reset so that a second call without edits leaves Text alone.
    memMessage->document()->setModified(false);
}

void TTextCommandDialog::btnOKClick() {
    // The characters are checked first: a text converted with lost characters is never stored.
    if (!CheckTypedTexts(*this)) return;
    MemoToText();
    // Without the control's variables a locally constructed TVariableCtrl is used, so the
    // expansion check still runs.
    core::TVariableCtrl fallback;
    core::TVariableCtrl& variables =
        ZorbelCtrl != nullptr && ZorbelCtrl->Variables ? *ZorbelCtrl->Variables : fallback;
    bool error = false;
    // The expansion result is only used to detect an error; Text itself is stored unexpanded.
    const std::string message = variables.ExpandMessage(Text, error);
    if (error) {
        // On error the returned string is shown as the message and the dialog stays open for
        // correction.
        plat::Dialogs().MessageBox(plat::ToQ(message), plat::MsgKind::Error, plat::mbOK);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- tool buttons

QString TTextCommandDialog::Selection() const {
    // A cursor's selected text marks line breaks with U+2029 or U+2028; they become newline
    // characters so that the reinserted text keeps its lines.
    QString text = memMessage->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TTextCommandDialog::Replace(const QString& text) {
    QTextCursor cursor = memMessage->textCursor();
    // insertText replaces any selection, and setting the cursor back leaves the caret just after
    // the inserted text.
    cursor.insertText(text);
    memMessage->setTextCursor(cursor);
}

void TTextCommandDialog::tbCutClick() {
    memMessage->cut();
    memMessage->setFocus();
}

void TTextCommandDialog::tbCopyClick() {
    memMessage->copy();
    // Copying also drops the selection, so a later tag tool inserts at the caret instead of
    // wrapping the copied text.
    QTextCursor cursor = memMessage->textCursor();
    cursor.clearSelection();
    memMessage->setTextCursor(cursor);
    memMessage->setFocus();
}

void TTextCommandDialog::tbPasteClick() {
    memMessage->paste();
    memMessage->setFocus();
}

void TTextCommandDialog::InsertVariable(bool value) {
    TfrmFlagSelect chooser(this);
    // VariableCtrl is null when there is no control.
    chooser.VariableCtrl = ZorbelCtrl != nullptr ? ZorbelCtrl->Variables.get() : nullptr;
    const std::string name = value ? chooser.SelectValueVariable() : chooser.SelectStringVariable();
    // An empty name means nothing was chosen, and the editor is left as it is.
    if (name.empty()) return;
    const char sign = value ? '%' : '$';
    // Example: the numeric variable score becomes %score% and replaces the selection.
    Replace(plat::ToQ(sign + name + sign));
}

void TTextCommandDialog::tbInsertVariable_ValueClick() { InsertVariable(true); }
void TTextCommandDialog::tbInsertVariable_StringClick() { InsertVariable(false); }

void TTextCommandDialog::tbFontColorClick() {
    unsigned colour = plat::clBlack;
    // The picker starts from black; a cancelled pick inserts nothing.
    if (!plat::Dialogs().PickColor(colour)) return;
    std::string name;
    if (!plat::ColorToIdent(colour, name)) {
        // 0x00BBGGRR written as eight digits: 00, blue, green, red.
        std::array<char, 11> digits{};
        // digits has room for 0x, eight hex digits and the terminator; the mask keeps only the low
        // 24 colour bits.
        std::snprintf(digits.data(), digits.size(), "0x%08X", colour & 0xFFFFFFu);
        name = digits.data();
    }
    // Only an opening tag is placed, in front of the selection; no closing tag follows it.
    Replace(QLatin1Char('<') + QString::fromStdString(name) + QLatin1Char('>') + Selection());
}

void TTextCommandDialog::tbFontNormalClick() { Replace(QStringLiteral("<N>") + Selection()); }

void TTextCommandDialog::tbFontBoldClick() {
    const QString sel = Selection();
    // With a selection the text is wrapped and closed with <N>, so abc gives <B>abc<N>; with none
    // only the opening tag is inserted.
    Replace(sel.isEmpty() ? QStringLiteral("<B>") : QStringLiteral("<B>") + sel + QStringLiteral("<N>"));
}

void TTextCommandDialog::tbFontItalicClick() {
    const QString sel = Selection();
    Replace(sel.isEmpty() ? QStringLiteral("<I>") : QStringLiteral("<I>") + sel + QStringLiteral("<N>"));
}

int TTextCommandDialog::AskStep(int32_t mode) {
    TfrmFontSetting popup(this);
    popup.Mode = mode;
    // The popup opens at the tool bar's lower left corner, in screen coordinates.
    const QPoint under = ToolBar->mapToGlobal(QPoint(0, ToolBar->height()));
    return popup.Execute(under.x(), under.y());
}

void TTextCommandDialog::tbFontSizeClick() {
    const int step = AskStep(1);
    // 0 means no change, and nothing is inserted.
    if (step == 0) return;
    // "+" before a growing step; a shrinking one carries its minus sign.
    auto tag = [](int n) { return n > 0 ? QStringLiteral("<+%1>").arg(n) : QStringLiteral("<%1>").arg(n); };
    const QString sel = Selection();
    // A selection gets the opposite step after it: step 2 on abc gives <+2>abc<-2>, and step -1
    // gives <-1>abc<+1>.
    Replace(sel.isEmpty() ? tag(step) : tag(step) + sel + tag(-step));
}

void TTextCommandDialog::tbWaitClick() {
    const int tenths = AskStep(2);
    // Values of 0 or below insert nothing; 5 gives <W5>, placed in front of the selection.
    if (tenths <= 0) return;
    Replace(QStringLiteral("<W%1>").arg(tenths) + Selection());
}

// <KEY> goes in front of the selection, with no closing tag.
void TTextCommandDialog::tbKeyClick() { Replace(QStringLiteral("<KEY>") + Selection()); }

}  // namespace editor
