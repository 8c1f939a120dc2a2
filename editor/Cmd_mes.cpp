/*
 * The dialog of @MessageDraw: below the inherited text editor it adds a layer combo, two effect
 * radio buttons, and a position checkbox with its button, and it gives the editor its own pop-up
 * menu. LoadCommand fills the controls and the four area fields from the command's parameters, and
 * SaveCommand writes them back. The area changes only through btnPositionClick, which hands the
 * current text to the shared area picker. eventFilter sends the editor's Ctrl+X/C/V keys to the
 * menu's actions, so the keys and the menu both run the same inherited handlers. ViewLeft and
 * ViewTop last for one load only: LoadCommand zeroes them and SaveCommand never writes them.
 */
#include "editor/Cmd_mes.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Cmd_picture.h"
#include "editor/Oqy_ctrl.h"
#include "platform/dialogs.h"

namespace editor {

namespace keys = core::cmdkeys::MessageDraw;

namespace {

// The shortcuts are shown in the menu and handled by the editor's event filter.
QAction* AddItem(QMenu* menu, const char* name, const char* text, const QKeySequence& shortcut) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // WidgetShortcut keeps the key from firing the action elsewhere in the window; the action
    // lives in a menu and not in the editor, so the key reaches it only through eventFilter.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

}  // namespace

// memMessage, Body and BodyLayout come from TTextCommandDialog; the rows built here are appended
// to BodyLayout after whatever the base put there.
TfrmCmdMessageDraw::TfrmCmdMessageDraw(QWidget* owner)
    : TTextCommandDialog(owner, "frmCmdMessageDraw", "メッセージの表示", "help_cmdmessage.htm", TDialogKeys::None,
                         true) {
    auto* layerRow = new QHBoxLayout();
    layerRow->addWidget(Caption("表示先レイヤー名", Body));
    cmbSelectLayer = Named(new QComboBox(Body), "cmbSelectLayer");
    cmbSelectLayer->setMinimumWidth(200);
    layerRow->addWidget(cmbSelectLayer);
    layerRow->addStretch(1);
    BodyLayout->addLayout(layerRow);

    // Both buttons are children of Body with no explicit group, so Qt's auto-exclusivity makes
    // them one group; LoadCommand always checks exactly one of them.
    rbEffectNone = Named(new QRadioButton(QString::fromUtf8("表示エフェクトなし （一括表示）"), Body), "rbEffectNone");
    rbEffectChar = Named(new QRadioButton(QString::fromUtf8("表示エフェクトあり （１文字ずつ表示）"), Body), "rbEffectChar");
    BodyLayout->addWidget(rbEffectNone, 0, Qt::AlignLeft);
    BodyLayout->addWidget(rbEffectChar, 0, Qt::AlignLeft);

    auto* positionRow = new QHBoxLayout();
    chkSetPosition = Named(new QCheckBox(QString::fromUtf8("レイヤーの位置を変更する"), Body), "chkSetPosition");
    btnPosition = Named(new QPushButton(QString::fromUtf8("位置設定"), Body), "btnPosition");
    // Push buttons in a dialog can become the default button; turning this off keeps Enter from
    // opening the picker.
    btnPosition->setAutoDefault(false);
    positionRow->addWidget(chkSetPosition);
    positionRow->addWidget(btnPosition);
    positionRow->addStretch(1);
    BodyLayout->addLayout(positionRow);

    // Parented to the editor, so the menu is freed with it.
    PopupMenu = Named(new QMenu(memMessage), "PopupMenu");
    popCut = AddItem(PopupMenu, "popCut", "切り取り(&T)", QKeySequence(Qt::CTRL | Qt::Key_X));
    popCopy = AddItem(PopupMenu, "popCopy", "コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C));
    popPaste = AddItem(PopupMenu, "popPaste", "貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V));
    PopupMenu->addSeparator();
    // The two insert items have empty shortcuts, and eventFilter never checks them.
    popInsertVariable_Value = AddItem(PopupMenu, "popInsertVariable_Value", "数値変数の挿入(&V)", {});
    popInsertVariable_String = AddItem(PopupMenu, "popInsertVariable_String", "文字列変数の挿入(&S)", {});
    // CustomContextMenu replaces the editor's built-in menu. For a QPlainTextEdit the requested
    // position is in viewport coordinates, hence the viewport's mapToGlobal.
    memMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memMessage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(memMessage->viewport()->mapToGlobal(at)); });
    // Lets the dialog see the editor's key events before the editor handles them.
    memMessage->installEventFilter(this);
    // Member pointers into the base class, so each action runs the same inherited handler as the
    // matching toolbar command.
    const std::pair<QAction*, void (TTextCommandDialog::*)()> items[] = {
        {popCut, &TTextCommandDialog::tbCutClick},
        {popCopy, &TTextCommandDialog::tbCopyClick},
        {popPaste, &TTextCommandDialog::tbPasteClick},
        {popInsertVariable_Value, &TTextCommandDialog::tbInsertVariable_ValueClick},
        {popInsertVariable_String, &TTextCommandDialog::tbInsertVariable_StringClick},
    };
    // The init-capture copies the member pointer out of the structured binding, because lambdas
    // could not capture structured bindings before C++20.
    for (const auto& [action, handler] : items)
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { plat::Guarded([this, handler] { (this->*handler)(); }); });

    // cmbPropertyChange ignores which control fired it; it only re-reads the checkbox.
    connect(cmbSelectLayer, &QComboBox::currentIndexChanged, this, [this] { cmbPropertyChange(); });
    connect(chkSetPosition, &QCheckBox::toggled, this, [this] { cmbPropertyChange(); });
    connect(btnPosition, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnPositionClick(); }); });
    resize(560, 440);
}

// Qt sends ShortcutOverride before KeyPress. Accepting the override makes the key arrive as a
// KeyPress, and returning true for both hides them from QPlainTextEdit. Example: for Ctrl+C the
// override matches popCopy and is swallowed; the KeyPress then matches again and triggers popCopy,
// which runs tbCopyClick.
bool TfrmCmdMessageDraw::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memMessage && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The combination includes the modifiers, so Ctrl+X equals popCut's sequence while a plain
        // X matches nothing.
        const QKeySequence typed(key->keyCombination());
        for (QAction* action : {popCut, popCopy, popPaste}) {
            if (action->shortcut() != typed) continue;
            // The editor would cut, copy or paste by itself; the menu's handler does it instead.
            if (event->type() == QEvent::KeyPress) action->trigger();
            event->accept();
            return true;
        }
    }
    // Every other event, and keys that match none of the three, go to the base filter.
    return TTextCommandDialog::eventFilter(watched, event);
}

void TfrmCmdMessageDraw::LoadCommand(const core::TZorbelCommand& command) {
    // Text is only copied into the editor by TextToMemo at the end, after the other controls are
    // set.
    Text = command.ReadString(keys::Text, keys::TextDefault);
    const plat::TStringList names = LayerNames(ZorbelCtrl);
    // The list always starts with the text-layer name, followed by the layer names the controller
    // reports.
    std::vector<std::string> layers{core::cmdkeys::TextLayerName()};
    layers.insert(layers.end(), names.Lines().begin(), names.Lines().end());
    FillCombo(cmbSelectLayer, layers);
    ComboSelectText(cmbSelectLayer, command.ReadString(keys::Layer, keys::LayerDefault()));
    // Only an exact EffectNone selects the all-at-once effect. Any other value, including an
    // unknown one, selects the character effect, and SaveCommand then writes EffectAuto.
    const bool none = command.ReadString(keys::Effect, keys::EffectDefault) == keys::EffectNone;
    rbEffectNone->setChecked(none);
    rbEffectChar->setChecked(!none);
    chkSetPosition->setChecked(command.ReadBool(keys::LayerMove, keys::LayerMoveDefault));
    AreaLeft = command.ReadInteger(keys::AreaLeft, keys::AreaDefault);
    AreaTop = command.ReadInteger(keys::AreaTop, keys::AreaDefault);
    AreaWidth = command.ReadInteger(keys::AreaWidth, keys::AreaDefault);
    AreaHeight = command.ReadInteger(keys::AreaHeight, keys::AreaDefault);
    // The view offsets are not in the command; they only carry the picker's scroll position
    // between picker runs during this load.
    ViewLeft = 0;
    ViewTop = 0;
    // setChecked emits toggled only when the state changes, so the button's enabled state is
    // refreshed explicitly here.
    cmbPropertyChange();
    TextToMemo();
}

// The area is written even when chkSetPosition is off, so unticking the box keeps the last area in
// the command.
void TfrmCmdMessageDraw::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(keys::Text, Text);
    command.WriteString(keys::Layer, ComboGetText(cmbSelectLayer));
    command.WriteString(keys::Effect, rbEffectNone->isChecked() ? keys::EffectNone : keys::EffectAuto);
    command.WriteBool(keys::LayerMove, chkSetPosition->isChecked());
    command.WriteInteger(keys::AreaLeft, AreaLeft);
    command.WriteInteger(keys::AreaTop, AreaTop);
    command.WriteInteger(keys::AreaWidth, AreaWidth);
    command.WriteInteger(keys::AreaHeight, AreaHeight);
}

// Typing starts in the message text.
void TfrmCmdMessageDraw::BeforeRun() { memMessage->setFocus(); }

void TfrmCmdMessageDraw::cmbPropertyChange() { btnPosition->setEnabled(chkSetPosition->isChecked()); }

void TfrmCmdMessageDraw::btnPositionClick() {
    // Copies the editor's text into Text first, so the picker shows the message as currently typed
    // rather than as loaded.
    MemoToText();
    TPickerContent content;
    content.Message = Text;
    // Writes back into all six area and view fields; when there is no picker, they stay as they
    // were.
    PickArea(ZorbelCtrl, content, AreaLeft, AreaTop, AreaWidth, AreaHeight, ViewLeft, ViewTop);
}

}  // namespace editor
