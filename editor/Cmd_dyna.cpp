/*
 * Edits a dynamic layer command across six tabs: the basic tab holds the drawing style and area,
 * two image tabs hold the picture file, its animation frames and which division each state shows,
 * and the remaining tabs hold the text, the click behaviour and two system settings. LoadCommand
 * turns each stored value into a control state and ends with UpdateControls, which enables
 * controls and shows only the tabs the chosen style uses. SaveCommand writes every value back
 * whatever the style, so settings on a hidden tab survive. The book and page lists come from
 * ZorbelCtrl's file, so without a controller they stay empty. MemoTextToText and the memo helpers
 * convert between the "#"-joined stored text and the lines of the text editor.
 */
#include "editor/Cmd_dyna.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/cmd_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Cmd_picture.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

namespace keys = core::cmdkeys::DynamicLayer;

// Traced: "ab\r\n\r\ncd" gives "ab# #cd". The first line feed adds "#". The carriage return before
// the second line feed leaves emptyLine set, so the second one adds " #". A memo that opens with
// an empty line gets a plain "#", because emptyLine starts false.
std::string MemoTextToText(const std::string& memo) {
    // Returning here on empty input is what makes memo.back() below valid.
    if (memo.empty()) return {};
    std::string text;
    bool emptyLine = false;  // a line feed came and nothing but carriage returns since
    // The loop stops one short of the end, so the last character is handled on its own below. "\n"
    // alone therefore gives "", and "ab\n\n" gives "ab#".
    for (size_t i = 0; i + 1 < memo.size(); ++i) {
        const char c = memo[i];
        if (c == '\n') {
            // A blank keeps an empty line visible to the player's "#" line breaks.
            text += emptyLine ? " #" : "#";
            emptyLine = true;
        } else if (c != '\r') {
            text += c;
            emptyLine = false;
        }
    }
    // Only a final line break is dropped, so pressing Enter after the last line does not store a
    // trailing "#".
    const char last = memo.back();
    if (last != '\r' && last != '\n') text += last;
    return text;
}

namespace {

// The word of the selected item; the first word for any other item.
template <size_t N>
const char* ItemWord(const std::array<const char*, N>& words, const QComboBox* combo) {
    // An index outside the array, including -1 when nothing is selected, falls back to words[0],
    // so SaveCommand still gets a word to write.
    const int index = combo->currentIndex();
    return index >= 0 && index < static_cast<int>(N) ? words[static_cast<size_t>(index)] : words[0];
}

// The checked button's number minus 1; 0 when none is checked.
int CheckedIndex(const std::array<QRadioButton*, 4>& row) {
    // The first checked button wins. With none checked the result is the same as for button "１".
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i]->isChecked()) return static_cast<int>(i);
    return 0;
}

}  // namespace

TfrmCmdDynamicLayer::TfrmCmdDynamicLayer(QWidget* owner)
    : TAreaCommandDialog(owner, "frmCmdDynamicLayer", "ダイナミックレイヤーの作成", "help_cmddynalay.htm",
                     TDialogKeys::OkAndCancel) {
    auto* body = new QVBoxLayout(Body);
    PageControl = Named(new QTabWidget(Body), "PageControl");
    body->addWidget(PageControl);

    // Basic.
    tabBasic = Named(new QWidget(PageControl), "tabBasic");
    auto* basic = new QGridLayout(tabBasic);
    cmbLayerType = NewList(tabBasic, "cmbLayerType", {"表示しない", "イメージを表示", "テキストを表示"});
    // The four area boxes share this setup: their drop-down opens the keypad in mode 1 (digits and
    // declared numeric variables). cmbAnimeCount and cmbAttrID below use mode 0, digits only.
    auto area = [this](const char* name) {
        auto* combo = Named(new TValueCombo(tabBasic), name);
        combo->OnDropDown = [this, combo] { cmbValueDropDown(combo); };
        return combo;
    };
    cmbLeft = area("cmbLeft");
    cmbTop = area("cmbTop");
    cmbWidth = area("cmbWidth");
    cmbHeight = area("cmbHeight");
    btnAreaSet = Named(new QPushButton(QString::fromUtf8("表示位置設定画面で設定する(&A)"), tabBasic), "btnAreaSet");
    // With auto-default off, Enter still reaches the dialog's OK while this button has focus,
    // instead of opening the area picker.
    btnAreaSet->setAutoDefault(false);
    basic->addWidget(Caption("描画スタイル", tabBasic), 0, 0);
    basic->addWidget(cmbLayerType, 0, 1, 1, 3);
    basic->addWidget(Caption("※イメージのときは、先にイメージタブの内容を設定して下さい。", tabBasic), 1, 0, 1, 4);
    basic->addWidget(Caption("Ｘ座標", tabBasic), 2, 0);
    basic->addWidget(cmbLeft, 2, 1);
    basic->addWidget(Caption("Ｙ座標", tabBasic), 2, 2);
    basic->addWidget(cmbTop, 2, 3);
    basic->addWidget(Caption("横幅", tabBasic), 3, 0);
    basic->addWidget(cmbWidth, 3, 1);
    basic->addWidget(Caption("縦幅", tabBasic), 3, 2);
    basic->addWidget(cmbHeight, 3, 3);
    basic->addWidget(btnAreaSet, 4, 0, 1, 4);
    basic->setRowStretch(5, 1);
    PageControl->addTab(tabBasic, QString::fromUtf8("基本設定（必須）"));

    // Image.
    tabImage = Named(new QWidget(PageControl), "tabImage");
    auto* image = new QGridLayout(tabImage);
    edtImageFile = Named(new QLineEdit(tabImage), "edtImageFile");
    btnImageFileSet = Named(new QPushButton(QString::fromUtf8("参照(&S)"), tabImage), "btnImageFileSet");
    btnImageFileSet->setAutoDefault(false);
    chkAnimeCount = NewCheck(tabImage, "chkAnimeCount", "画像をアニメーション表示させる （画像を左右方向に分割）");
    cmbAnimeCount = Named(new TValueCombo(tabImage), "cmbAnimeCount");
    cmbAnimeCount->OnDropDown = [this] { cmbValueOnlyDropDown(cmbAnimeCount); };
    // The three animation buttons get their own parent because Qt's auto-exclusive grouping works
    // among siblings; that parent makes them one set of choices.
    auto* animeBox = new QWidget(tabImage);
    auto* anime = new QVBoxLayout(animeBox);
    rbAnimeRepeat = Named(new QRadioButton(QString::fromUtf8("繰り返しアニメーションする"), animeBox), "rbAnimeRepeat");
    rbAnimeOnce = Named(new QRadioButton(QString::fromUtf8("１回だけアニメーションする"), animeBox), "rbAnimeOnce");
    rbAnimeTimer = Named(new QRadioButton(QString::fromUtf8("カウントダウンアニメーション"), animeBox), "rbAnimeTimer");
    rbAnimeTimer->setVisible(false);  // offered only for a command that already uses it
    anime->addWidget(rbAnimeRepeat);
    anime->addWidget(rbAnimeOnce);
    anime->addWidget(rbAnimeTimer);
    image->addWidget(Caption("画像ファイル名", tabImage), 0, 0);
    image->addWidget(edtImageFile, 0, 1);
    image->addWidget(btnImageFileSet, 0, 2);
    image->addWidget(chkAnimeCount, 1, 0, 1, 3);
    image->addWidget(Caption("アニメコマ数", tabImage), 2, 0);
    image->addWidget(cmbAnimeCount, 2, 1);
    image->addWidget(animeBox, 3, 0, 1, 3);
    image->setRowStretch(4, 1);
    PageControl->addTab(tabImage, QString::fromUtf8("イメージ"));

    // Image 2: the state pictures.
    tabImageDiv = Named(new QWidget(PageControl), "tabImageDiv");
    auto* divide = new QGridLayout(tabImageDiv);
    chkImageDivide = NewCheck(tabImageDiv, "chkImageDivide", "状態に応じて画像を変化させる （画像を上下方向に分割）");
    cmbDivideCount = NewList(tabImageDiv, "cmbDivideCount", {"２分割", "３分割", "４分割"});
    divide->addWidget(chkImageDivide, 0, 0, 1, 2);
    divide->addWidget(Caption("イメージ分割数", tabImageDiv), 1, 0);
    divide->addWidget(cmbDivideCount, 1, 1);
    // Each entry builds one row of four buttons named prefix plus 1 to 4, e.g.
    // "rbImageIndex_Idle_3" for the third button of "通常", and stores them in the matching member
    // array.
    const struct {
        std::array<QRadioButton*, 4>* row;
        const char* prefix;
        const char* caption;
    } rows[] = {{&rbImageIndex_Disable, "rbImageIndex_Disable_", "選択不可"},
                {&rbImageIndex_Idle, "rbImageIndex_Idle_", "通常"},
                {&rbImageIndex_Select, "rbImageIndex_Select_", "選択中"}};
    static const char* const kNumbers[] = {"１", "２", "３", "４"};
    // The rows start below the checkbox and the division combo. After the loop line is 5, and the
    // stretch row goes there.
    int line = 2;
    for (const auto& row : rows) {
        auto* box = new QWidget(tabImageDiv);  // one box per row keeps its buttons exclusive
        auto* buttons = new QHBoxLayout(box);
        for (size_t i = 0; i < 4; ++i) {
            const std::string name = row.prefix + std::to_string(i + 1);
            (*row.row)[i] = Named(new QRadioButton(QString::fromUtf8(kNumbers[i]), box), name.c_str());
            buttons->addWidget((*row.row)[i]);
        }
        divide->addWidget(Caption(row.caption, tabImageDiv), line, 0);
        divide->addWidget(box, line++, 1);
    }
    divide->setRowStretch(line, 1);
    PageControl->addTab(tabImageDiv, QString::fromUtf8("イメージ２"));

    // Text.
    tabText = Named(new QWidget(PageControl), "tabText");
    auto* text = new QVBoxLayout(tabText);
    memText = Named(new QPlainTextEdit(tabText), "memText");
    memText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->addWidget(Caption("表示するテキスト", tabText));
    text->addWidget(memText, 1);
    PageControl->addTab(tabText, QString::fromUtf8("テキスト"));

    // Click.
    tabClick = Named(new QWidget(PageControl), "tabClick");
    auto* click = new QGridLayout(tabClick);
    cmbClickMode = NewList(tabClick, "cmbClickMode", {"無効", "不透過部分のみ有効", "すべての範囲を有効"});
    cmbCall = NewList(tabClick, "cmbCall",
                   {"クリックされたとき、以下のページに移動する", "クリックされたとき、サブルーチンコールする"});
    cmbBookName = Named(new QComboBox(tabClick), "cmbBookName");
    cmbPageName = Named(new QComboBox(tabClick), "cmbPageName");
    chkCursorChange = NewCheck(tabClick, "chkCursorChange", "フォーカス時にマウスカーソルを変化させる");
    chkClickableClear = NewCheck(tabClick, "chkClickableClear", "選択時にダイナミックレイヤーを全て消去する");
    click->addWidget(Caption("クリッカブル動作の指定", tabClick), 0, 0);
    click->addWidget(cmbClickMode, 0, 1);
    click->addWidget(Caption("クリックされたときの動作", tabClick), 1, 0);
    click->addWidget(cmbCall, 1, 1);
    click->addWidget(Caption("ブック名", tabClick), 2, 0);
    click->addWidget(cmbBookName, 2, 1);
    click->addWidget(Caption("ページ名", tabClick), 3, 0);
    click->addWidget(cmbPageName, 3, 1);
    click->addWidget(chkCursorChange, 4, 0, 1, 2);
    click->addWidget(chkClickableClear, 5, 0, 1, 2);
    click->setRowStretch(6, 1);
    PageControl->addTab(tabClick, QString::fromUtf8("クリック"));

    // System.
    tabSystem = Named(new QWidget(PageControl), "tabSystem");
    auto* system = new QGridLayout(tabSystem);
    cmbAttrID = Named(new TValueCombo(tabSystem), "cmbAttrID");
    cmbAttrID->OnDropDown = [this] { cmbValueOnlyDropDown(cmbAttrID); };
    cmbActiveMode = NewList(tabSystem, "cmbActiveMode",
                         {"自動", "アクティブにしない", "Waitモード時のみ有効", "Wait/MessageWaitモード時に有効"});
    chkKeepExecuteMode = NewCheck(tabSystem, "chkKeepExecuteMode", "実行モードを保持する （サブルーチンコール時のみ有効）");
    system->addWidget(Caption("※上級者向けの設定です （変更しないで下さい）", tabSystem), 0, 0, 1, 2);
    system->addWidget(Caption("AttrID （0～999まで）", tabSystem), 1, 0);
    system->addWidget(cmbAttrID, 1, 1);
    system->addWidget(Caption("ActiveMode", tabSystem), 2, 0);
    system->addWidget(cmbActiveMode, 2, 1);
    system->addWidget(chkKeepExecuteMode, 3, 0, 1, 2);
    system->setRowStretch(4, 1);
    PageControl->addTab(tabSystem, QString::fromUtf8("システム"));

    // The checkboxes use clicked, which fires only on the author's click and not on setChecked.
    // LoadCommand therefore calls UpdateControls itself when it ends.
    connect(cmbLayerType, &QComboBox::currentIndexChanged, this, [this] { EnabledChange(); });
    connect(chkAnimeCount, &QCheckBox::clicked, this, [this] { EnabledChange(); });
    connect(chkImageDivide, &QCheckBox::clicked, this, [this] { EnabledChange(); });
    connect(cmbDivideCount, &QComboBox::currentIndexChanged, this, [this] { EnabledChange(); });
    // Picking a book refills the page list. SetBookList blocks this signal while it fills the
    // books.
    connect(cmbBookName, &QComboBox::currentIndexChanged, this, [this] { cmbBookNameChange(); });
    connect(btnImageFileSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnImageFileSetClick(); }); });
    connect(btnAreaSet, &QPushButton::clicked, this, [this] { plat::Guarded([this] { btnAreaSetClick(); }); });
}

// Every run opens on the Basic tab, whichever tab was showing when the dialog last closed.
void TfrmCmdDynamicLayer::BeforeRun() {
    TAreaCommandDialog::BeforeRun();
    PageControl->setCurrentWidget(tabBasic);
}

void TfrmCmdDynamicLayer::LoadCommand(const core::TZorbelCommand& command) {
    const std::string type = command.ReadString(keys::Type, keys::TypeDefault);
    cmbLayerType->setCurrentIndex(WordIndex(keys::TypeWords, type, 0));
    // Area values stay text, so a stored value shows exactly as stored and is saved back as typed.
    SetTextOf(cmbLeft, command.ReadString(keys::AreaLeft, keys::AreaDefault));
    SetTextOf(cmbTop, command.ReadString(keys::AreaTop, keys::AreaDefault));
    SetTextOf(cmbWidth, command.ReadString(keys::AreaWidth, keys::AreaDefault));
    SetTextOf(cmbHeight, command.ReadString(keys::AreaHeight, keys::AreaDefault));

    SetTextOf(edtImageFile, command.ReadString(keys::ImageFileName, keys::ImageFileNameDefault));
    const std::string animeType = command.ReadString(keys::ImageAnimeType, keys::ImageAnimeTypeDefault);
    const int32_t animeCount = command.ReadInteger(keys::ImageAnimeCount, keys::ImageAnimeCountDefault);
    // The box is ticked only for an animation type other than none with more than one frame. For
    // example, Repeat with count 1 loads unticked, and saving it then writes type none and count
    // "1".
    chkAnimeCount->setChecked(animeType != keys::ImageAnimeTypeNone && animeCount > 1);
    // The count is shown even when the box is unticked, so ticking it later starts from the stored
    // value.
    SetTextOf(cmbAnimeCount, plat::IntToStr(animeCount));
    // Any word other than once or timer, none and unknown words included, selects Repeat.
    if (animeType == keys::ImageAnimeTypeOnce) {
        rbAnimeOnce->setChecked(true);
    } else if (animeType == keys::ImageAnimeTypeTimer) {
        rbAnimeTimer->setVisible(true);
        rbAnimeTimer->setChecked(true);
    } else {
        rbAnimeRepeat->setChecked(true);
    }

    const int32_t divideCount = command.ReadInteger(keys::ImageDivideCount, keys::ImageDivideCountDefault);
    chkImageDivide->setChecked(divideCount > 1);
    // Counts 2 to 4 select items 0 to 2 ("２分割" to "４分割"). Any other count selects item 0, so 5
    // loads ticked showing "２分割", and 1 loads unticked.
    cmbDivideCount->setCurrentIndex(divideCount >= 2 && divideCount <= 4 ? divideCount - 2 : 0);
    // A missing index reads as 1: a new item shows its second picture in every state.
    const std::pair<std::array<QRadioButton*, 4>*, const char*> rows[] = {{&rbImageIndex_Disable, keys::ImageIndexDisable},
                                                                          {&rbImageIndex_Idle, keys::ImageIndexEnable},
                                                                          {&rbImageIndex_Select, keys::ImageIndexActive}};
    // Stored 0 to 3 check "１" to "４"; anything else, such as 7 or -1, checks "１".
    for (const auto& [row, key] : rows) {
        const int32_t index = command.ReadInteger(key, 1);
        (*row)[index >= 1 && index <= 3 ? static_cast<size_t>(index) : 0]->setChecked(true);
    }

    TextToMemo(command.ReadString(keys::TextText, keys::TextTextDefault));

    const std::string mode = command.ReadString(keys::ClickableMode, keys::ClickableModeDefault);
    cmbClickMode->setCurrentIndex(WordIndex(keys::ClickableModeWords, mode, 0));
    const std::string book = command.ReadString(keys::ClickableBookName, keys::ClickableNameDefault);
    const std::string page = command.ReadString(keys::ClickablePageName, keys::ClickableNameDefault);
    // The stored page is selected after the book. SetBookList keeps the book change from refilling
    // the pages with no page chosen.
    SetBookList(book);
    if (!book.empty()) SetPageList(book, page);
    // Any move word other than the call word loads as "move to the page" (item 0).
    const bool call = command.ReadString(keys::ClickableMove, keys::ClickableMoveDefault) == keys::ClickableMoveCall;
    cmbCall->setCurrentIndex(call ? 1 : 0);
    chkCursorChange->setChecked(command.ReadBool(keys::ClickableCursor, keys::ClickableCursorDefault));
    chkClickableClear->setChecked(command.ReadBool(keys::ClickableClear, keys::ClickableClearDefault));

    // AttrID defaults to "0" when absent and stays text, so any stored value shows unchanged.
    SetTextOf(cmbAttrID, command.ReadString(keys::AttrID, "0"));
    cmbActiveMode->setCurrentIndex(
        WordIndex(keys::ActiveModeWords, command.ReadString(keys::ActiveMode, keys::ActiveModeDefault), 0));
    chkKeepExecuteMode->setChecked(
        command.ReadBool(keys::ClickableKeepExecuteMode, keys::ClickableKeepExecuteModeDefault));
    // The setChecked calls above did not emit clicked. This single call brings every enabled state
    // and tab in line with the loaded values.
    UpdateControls();
}

void TfrmCmdDynamicLayer::SaveCommand(core::TZorbelCommand& command) {
    // Every value is written whatever the drawing style, so a text layer keeps its image settings
    // and the reverse.
    command.WriteString(keys::Type, ItemWord(keys::TypeWords, cmbLayerType));
    command.WriteString(keys::AreaLeft, TextOf(cmbLeft));
    command.WriteString(keys::AreaTop, TextOf(cmbTop));
    command.WriteString(keys::AreaWidth, TextOf(cmbWidth));
    command.WriteString(keys::AreaHeight, TextOf(cmbHeight));
    command.WriteString(keys::ImageFileName, TextOf(edtImageFile));
    const bool animated = chkAnimeCount->isChecked();
    const char* animeType = keys::ImageAnimeTypeNone;
    if (animated) {
        animeType = rbAnimeOnce->isChecked()    ? keys::ImageAnimeTypeOnce
                    : rbAnimeTimer->isChecked() ? keys::ImageAnimeTypeTimer
                                                : keys::ImageAnimeTypeRepeat;
    }
    command.WriteString(keys::ImageAnimeType, animeType);
    // The count is written as the combo's text without checking that it is a number. Without
    // animation it is "1".
    command.WriteString(keys::ImageAnimeCount, animated ? TextOf(cmbAnimeCount) : std::string("1"));
    // Division unticked gives 1, so the lambda below then writes 0 for all three rows.
    const int divideCount = DivideCount();
    command.WriteInteger(keys::ImageDivideCount, divideCount);
    // A picture beyond the division count does not exist: the first one stands in for it.
    auto index = [divideCount](const std::array<QRadioButton*, 4>& row) {
        const int checked = CheckedIndex(row);
        // Example: with "３分割" divideCount is 3, and a row left on "４" (index 3) is written as 0.
        return checked < divideCount ? checked : 0;
    };
    command.WriteInteger(keys::ImageIndexDisable, index(rbImageIndex_Disable));
    command.WriteInteger(keys::ImageIndexEnable, index(rbImageIndex_Idle));
    command.WriteInteger(keys::ImageIndexActive, index(rbImageIndex_Select));
    command.WriteString(keys::TextText, MemoToText());
    command.WriteString(keys::ClickableMode, ItemWord(keys::ClickableModeWords, cmbClickMode));
    // With no selection, as after a book change that left the page list unselected, an empty name
    // is written.
    command.WriteString(keys::ClickableBookName, ComboGetText(cmbBookName));
    command.WriteString(keys::ClickablePageName, ComboGetText(cmbPageName));
    command.WriteString(keys::ClickableMove,
                        cmbCall->currentIndex() == 1 ? keys::ClickableMoveCall : keys::ClickableMoveMove);
    command.WriteBool(keys::ClickableCursor, chkCursorChange->isChecked());
    command.WriteBool(keys::ClickableClear, chkClickableClear->isChecked());
    command.WriteString(keys::AttrID, TextOf(cmbAttrID));
    command.WriteString(keys::ActiveMode, ItemWord(keys::ActiveModeWords, cmbActiveMode));
    command.WriteBool(keys::ClickableKeepExecuteMode, chkKeepExecuteMode->isChecked());
}

// Example: ticked with "３分割" (item 1) gives 3, and ticked with no item selected gives 1.
int TfrmCmdDynamicLayer::DivideCount() const {
    if (!chkImageDivide->isChecked()) return 1;
    const int item = cmbDivideCount->currentIndex();
    return item >= 0 && item <= 2 ? item + 2 : 1;
}

void TfrmCmdDynamicLayer::EnabledChange() { UpdateControls(); }

// Item 1 drives the image controls and item 2 the text editor. Item 0 leaves both disabled and
// only the Basic, Click and System tabs visible.
void TfrmCmdDynamicLayer::UpdateControls() {
    const int type = cmbLayerType->currentIndex();
    const bool image = type == 1;
    edtImageFile->setEnabled(image);
    btnImageFileSet->setEnabled(image);
    chkAnimeCount->setEnabled(image);
    const bool animated = image && chkAnimeCount->isChecked();
    cmbAnimeCount->setEnabled(animated);
    rbAnimeRepeat->setEnabled(animated);
    rbAnimeOnce->setEnabled(animated);
    chkImageDivide->setEnabled(image);
    const bool divided = image && chkImageDivide->isChecked();
    cmbDivideCount->setEnabled(divided);
    // Only as many index buttons as divisions are enabled: with 3 divisions "１" to "３" on each
    // row, and without division none at all.
    const int enabledButtons = divided ? DivideCount() : 0;
    for (auto* row : {&rbImageIndex_Disable, &rbImageIndex_Idle, &rbImageIndex_Select})
        for (int i = 0; i < 4; ++i) (*row)[static_cast<size_t>(i)]->setEnabled(i < enabledButtons);
    memText->setEnabled(type == 2);
    // Hidden tabs keep their values, and SaveCommand still writes them.
    PageControl->setTabVisible(PageControl->indexOf(tabImage), image);
    PageControl->setTabVisible(PageControl->indexOf(tabImageDiv), image);
    PageControl->setTabVisible(PageControl->indexOf(tabText), type == 2);
}

void TfrmCmdDynamicLayer::SetBookList(const std::string& book) {
    plat::TStringList books;
    // Without a controller or an open file the list is empty, so no book can be selected.
    if (ZorbelCtrl != nullptr && ZorbelCtrl->File) ZorbelCtrl->File->GetBookList(books);
    // Filling selects the first book for a moment; that is no choice of the author's, so the
    // page list must not follow it.
    const QSignalBlocker quiet(cmbBookName);
    FillCombo(cmbBookName, books);
    // A stored book that is not in the list leaves no selection, and an empty book name is then
    // saved.
    ComboSelectText(cmbBookName, book);
}

void TfrmCmdDynamicLayer::SetPageList(const std::string& book, const std::string& page) {
    plat::TStringList pages;
    if (ZorbelCtrl != nullptr && ZorbelCtrl->File) ZorbelCtrl->File->GetPageList(book, pages);
    FillCombo(cmbPageName, pages);
    ComboSelectText(cmbPageName, page);
}

void TfrmCmdDynamicLayer::cmbBookNameChange() {
    // A negative index, meaning no book is selected, leaves the page list as it is.
    if (cmbBookName->currentIndex() < 0) return;
    // Passing an empty page leaves the refilled list with no selection, so an empty page name is
    // saved until the author picks one.
    SetPageList(ComboGetText(cmbBookName), {});
}

void TfrmCmdDynamicLayer::TextToMemo(const std::string& text) {
    // The editor is cleared first, so an empty text leaves it empty without any conversion.
    memText->clear();
    if (!text.empty()) memText->setPlainText(plat::ToQ(TextToMemoText(text)));
}

std::string TfrmCmdDynamicLayer::MemoToText() const { return MemoTextToText(plat::FromQ(memText->toPlainText())); }

void TfrmCmdDynamicLayer::btnImageFileSetClick() {
    // Without a controller the button does nothing. An empty result (nothing picked or copied)
    // keeps the name already in the field.
    if (ZorbelCtrl == nullptr) return;
    const std::string name = ChooseDataFile(*ZorbelCtrl, kPictureFilter);
    if (!name.empty()) SetTextOf(edtImageFile, name);
}

void TfrmCmdDynamicLayer::cmbValueDropDown(QComboBox* combo) { PopupKeypad(combo, 1, ZorbelCtrl); }
void TfrmCmdDynamicLayer::cmbValueOnlyDropDown(QComboBox* combo) { PopupKeypad(combo, 0, ZorbelCtrl); }

void TfrmCmdDynamicLayer::btnAreaSetClick() {
    const int type = cmbLayerType->currentIndex();
    // The image style needs a controller whose CheckSaved passes. The other styles open the picker
    // without that check.
    if (type == 1 && (ZorbelCtrl == nullptr || !ZorbelCtrl->CheckSaved())) return;
    std::vector<int32_t> v;
    // When ReadCoordinates fails, nothing opens and the four fields stay as they are. On success v
    // holds left, top, width and height in the order of the list passed.
    if (!ReadCoordinates({cmbLeft, cmbTop, cmbWidth, cmbHeight}, v)) return;
    TPickedArea area{v[0], v[1], v[2], v[3], 0, 0};
    TPickerContent content;
    if (type == 1) {
        content.PictureMode = 1;
        content.FileName = TextOf(edtImageFile);
        content.AutoSize = 1;
        // Frames across come from the animation count text. Text that is not a number yields 1,
        // the default StrToIntDef is given. Frames down come from DivideCount.
        content.DivideX = chkAnimeCount->isChecked() ? plat::StrToIntDef(TextOf(cmbAnimeCount), 1) : 1;
        content.DivideY = DivideCount();
    } else if (type == 2) {
        // The text style previews the joined "#" text, the same string SaveCommand would store.
        content.Message = MemoToText();
    }
    PickArea(ZorbelCtrl, content, area);
    // The picked area overwrites all four fields as plain numbers, replacing whatever they held.
    SetTextOf(cmbLeft, plat::IntToStr(area.Left));
    SetTextOf(cmbTop, plat::IntToStr(area.Top));
    SetTextOf(cmbWidth, plat::IntToStr(area.Width));
    SetTextOf(cmbHeight, plat::IntToStr(area.Height));
}

}  // namespace editor
