/*
 * Implements the system settings dialog over the "Zorbel" block of ZorbelCtrl->File, spread over
 * three tab pages. Execute puts the basic page in front, LoadSettings fills the controls from the
 * stored keys, and SaveSettings writes every key back only when the run ends with OK. The start
 * book and start page combos are linked: choosing a book refills the page combo through FillPages.
 * OK is enabled only while both combos have a current entry. The loading_ flag keeps the change
 * handlers quiet while the code itself fills the combos.
 */
#include "editor/Dlg_sys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/head_keys.h"
#include "editor/Cmd_controls.h"
#include "editor/Cmd_dialog.h"
#include "editor/Cmd_picture.h"
#include "editor/Dlg_place.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace hk = core::headkeys;

namespace editor {

namespace {

// Page opened by btnHelpClick when ZorbelCtrl has a Help.
constexpr char kHelpPage[] = "help_menusystem.htm";
// SVGA size, matched on load to check the SVGA button and written on save when that button is
// checked.
constexpr int kSvgaWidth = 800;
constexpr int kSvgaHeight = 600;


// The text to store: the bytes as read while the shown text is unchanged, else the new text.
std::string Kept(const QString& shown, const std::string& read) {
    // An unchanged field returns the stored bytes as they are; any edit returns the new text
    // through FromQ.
    return shown == plat::ToQ(read) ? read : plat::FromQ(shown);
}

}  // namespace

TfrmSystemSet::TfrmSystemSet(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSystemSet"));
    setWindowTitle(plat::QJ("システム設定"));
    CenterOnOwnerWhenShown(owner, *this);  // over the main window, as the command dialogs stand
    PageControl = Named(new QTabWidget(this), "PageControl");

    // ---- basic
    tabBasic = Named(new QWidget, "tabBasic");
    edtTitle = Named(new QLineEdit(tabBasic), "edtTitle");
    edtCreator = Named(new QLineEdit(tabBasic), "edtCreator");
    edtOpeningGraphic = Named(new QLineEdit(tabBasic), "edtOpeningGraphic");
    btnOpeningGraphic = NewButton(tabBasic, "btnOpeningGraphic", "参照(&S)");
    cmbStartBook = Named(new QComboBox(tabBasic), "cmbStartBook");
    cmbStartPage = Named(new QComboBox(tabBasic), "cmbStartPage");
    chkDebugMode = Named(new QCheckBox(plat::QJ("デバッグ情報を表示する（設計時のみ有効）"), tabBasic), "chkDebugMode");
    auto* opening = new QHBoxLayout;
    opening->addWidget(edtOpeningGraphic, 1);
    opening->addWidget(btnOpeningGraphic);
    auto* start = new QHBoxLayout;
    start->addWidget(cmbStartBook, 1);
    start->addWidget(cmbStartPage, 1);
    auto* basic = new QFormLayout(tabBasic);
    basic->addRow(plat::QJ("Zorbelのタイトル"), edtTitle);
    basic->addRow(plat::QJ("クリエイター情報"), edtCreator);
    basic->addRow(plat::QJ("オープニンググラフィック"), opening);
    basic->addRow(plat::QJ("最初に実行するページ"), start);
    basic->addRow(plat::QJ("デバッグモード"), chkDebugMode);
    PageControl->addTab(tabBasic, plat::QJ("基本設定"));

    // ---- screen
    tabScreen = Named(new QWidget, "tabScreen");
    auto* sizeBox = new QGroupBox(plat::QJ("スクリーンサイズ"), tabScreen);
    rbScreenSize_vga = Named(new QRadioButton(QStringLiteral("VGA (640x480)"), sizeBox), "rbScreenSize_vga");
    rbScreenSize_svga = Named(new QRadioButton(QStringLiteral("SVGA (800x600)"), sizeBox), "rbScreenSize_svga");
    rbScreenSize_custom = Named(new QRadioButton(plat::QJ("カスタム設定"), sizeBox), "rbScreenSize_custom");
    // The width and height combos open a keypad on drop-down, set up below.
    cmbScreenWidth = Named(new TValueCombo(sizeBox), "cmbScreenWidth");
    cmbScreenHeight = Named(new TValueCombo(sizeBox), "cmbScreenHeight");
    auto* custom = new QFormLayout;
    custom->addRow(plat::QJ("横幅"), cmbScreenWidth);
    custom->addRow(plat::QJ("縦幅"), cmbScreenHeight);
    auto* sizes = new QVBoxLayout(sizeBox);
    sizes->addWidget(rbScreenSize_vga);
    sizes->addWidget(rbScreenSize_svga);
    sizes->addWidget(rbScreenSize_custom);
    sizes->addLayout(custom);
    cmbScreenFont = Named(new QComboBox(tabScreen), "cmbScreenFont");
    // Editable with NoInsert: a typed font name is not added to the list but is still saved
    // through currentText.
    cmbScreenFont->setEditable(true);
    cmbScreenFont->setInsertPolicy(QComboBox::NoInsert);
    auto* font = new QFormLayout;
    font->addRow(plat::QJ("表示フォント"), cmbScreenFont);
    auto* screen = new QVBoxLayout(tabScreen);
    screen->addWidget(sizeBox);
    screen->addLayout(font);
    screen->addStretch();
    PageControl->addTab(tabScreen, plat::QJ("スクリーン"));

    // ---- advanced
    tabLegacy = Named(new QWidget, "tabLegacy");
    chkLegacyMode = Named(new QCheckBox(plat::QJ("動作モードをレガシーモードに設定する (Default : OFF)"), tabLegacy), "chkLegacyMode");
    chkAutoExtract =
        Named(new QCheckBox(plat::QJ("音楽・効果音ファイルの自動展開を許可する (Default : ON)"), tabLegacy), "chkAutoExtract");
    auto* legacy = new QVBoxLayout(tabLegacy);
    legacy->addWidget(chkLegacyMode);
    legacy->addWidget(chkAutoExtract);
    legacy->addWidget(new QLabel(plat::QJ("※よく分からない場合は変更しないでください。"), tabLegacy));
    legacy->addStretch();
    PageControl->addTab(tabLegacy, plat::QJ("上級者向けの設定"));

    AddSettingsButtons(*this, PageControl, btnOK, btnCancel, btnHelp);
    resize(440, 300);

    // Wraps a member handler so that it runs inside plat::Guarded.
    const auto guarded = [this](void (TfrmSystemSet::*handler)()) {
        return [this, handler] { plat::Guarded([&] { (this->*handler)(); }); };
    };
    // The start combo handlers test loading_ first, so fills made by LoadSettings and FillPages do
    // not trigger them.
    connect(cmbStartBook, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) plat::Guarded([&] { cmbStartBookChange(); });
    });
    connect(cmbStartPage, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) plat::Guarded([&] { cmbStartPageChange(); });
    });
    // These combos run cmbValueOnlyDropDown on drop-down.
    for (TValueCombo* combo : {cmbScreenWidth, cmbScreenHeight})
        combo->OnDropDown = [this, combo] { cmbValueOnlyDropDown(combo); };
    connect(btnOpeningGraphic, &QPushButton::clicked, this, guarded(&TfrmSystemSet::btnOpeningGraphicClick));
    connect(btnOK, &QPushButton::clicked, this, guarded(&TfrmSystemSet::btnOKClick));
    // Cancel rejects directly and nothing is written.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, guarded(&TfrmSystemSet::btnHelpClick));
}

bool TfrmSystemSet::Execute() {
    // Without a ZorbelCtrl the dialog is not shown and false is returned.
    if (ZorbelCtrl == nullptr) return false;
    // Every run opens on the basic page, whatever page was in front last time.
    PageControl->setCurrentWidget(tabBasic);
    LoadSettings();
    // Cancel or closing the window leaves the file untouched.
    if (exec() != QDialog::Accepted) return false;
    SaveSettings();
    return true;
}

void TfrmSystemSet::LoadSettings() {
    core::TZorbelFile& file = *ZorbelCtrl->File;
    loading_ = true;
    // The default is used when the key is missing, and the value as read is kept for Kept at save
    // time.
    title_ = file.ReadString(hk::kZorbel, hk::kTitle, "");
    creator_ = file.ReadString(hk::kZorbel, hk::kCopyright, "Quillery User");
    opening_ = file.ReadString(hk::kZorbel, hk::kOpening, "");
    SetTextOf(edtTitle, title_);
    SetTextOf(edtCreator, creator_);
    SetTextOf(edtOpeningGraphic, opening_);
    // When the key is missing, the default start book and start page names are used.
    const std::string startBook = file.ReadString(hk::kZorbel, hk::kStartBook, plat::J("スタートブック"));
    const std::string startPage = file.ReadString(hk::kZorbel, hk::kStartPage, plat::J("スタートページ"));

    plat::TStringList books;
    file.GetBookList(books);
    FillCombo(cmbStartBook, books);
    ComboSelectText(cmbStartBook, startBook);
    UpdateOkState();
    // Runs with loading_ still true; FillPages restores the flag as it found it, so it stays set
    // until the end of this method.
    FillPages(startPage);

    chkDebugMode->setChecked(file.ReadBool(hk::kZorbel, hk::kDebugMode, false));
    const int32_t width = file.ReadInteger(hk::kZorbel, hk::kImageWidth, hk::kImageWidthDefault);
    const int32_t height = file.ReadInteger(hk::kZorbel, hk::kImageHeight, hk::kImageHeightDefault);
    cmbScreenWidth->setEditText(QString::number(width));
    cmbScreenHeight->setEditText(QString::number(height));
    // VGA when both values equal the defaults, SVGA for 800 x 600, and custom for anything else,
    // such as 800 x 480.
    if (width == hk::kImageWidthDefault && height == hk::kImageHeightDefault)
        rbScreenSize_vga->setChecked(true);
    else if (width == kSvgaWidth && height == kSvgaHeight)
        rbScreenSize_svga->setChecked(true);
    else
        rbScreenSize_custom->setChecked(true);

    cmbScreenFont->clear();
    // The choices are the system's font families.
    cmbScreenFont->addItems(QFontDatabase::families());
    fontName_ = file.ReadString(hk::kZorbel, hk::kFontName, plat::J("ＭＳ ゴシック"));
    // The stored font name is remembered so that an unchanged font keeps its own bytes on save.
    SetTextOf(cmbScreenFont, fontName_);
    chkLegacyMode->setChecked(file.ReadBool(hk::kZorbel, hk::kLegacyMode, false));
    chkAutoExtract->setChecked(file.ReadBool(hk::kZorbel, hk::kAutoExtract, true));
    // Cleared only here, after every combo has been filled.
    loading_ = false;
}

void TfrmSystemSet::SaveSettings() {
    core::TZorbelFile& file = *ZorbelCtrl->File;
    file.WriteString(hk::kZorbel, hk::kTitle, Kept(edtTitle->text(), title_));
    file.WriteString(hk::kZorbel, hk::kCopyright, Kept(edtCreator->text(), creator_));
    file.WriteString(hk::kZorbel, hk::kOpening, Kept(edtOpeningGraphic->text(), opening_));
    // The OK rule keeps both lists chosen; the defaults only stand in for a run without one.
    const std::string book = ComboGetText(cmbStartBook);
    // An empty text falls back to the same default that LoadSettings uses.
    const std::string page = ComboGetText(cmbStartPage);
    file.WriteString(hk::kZorbel, hk::kStartBook, book.empty() ? plat::J("スタートブック") : book);
    file.WriteString(hk::kZorbel, hk::kStartPage, page.empty() ? plat::J("スタートページ") : page);
    file.WriteBool(hk::kZorbel, hk::kDebugMode, chkDebugMode->isChecked());
    // When VGA is checked, the defaults are written.
    int32_t width = hk::kImageWidthDefault;
    int32_t height = hk::kImageHeightDefault;
    if (rbScreenSize_svga->isChecked()) {
        width = kSvgaWidth;
        height = kSvgaHeight;
    } else if (rbScreenSize_custom->isChecked()) {
        // Text that is not a number falls back to the default, so a width of "abc" is saved as
        // kImageWidthDefault.
        width = plat::StrToIntDef(TextOf(cmbScreenWidth), hk::kImageWidthDefault);
        height = plat::StrToIntDef(TextOf(cmbScreenHeight), hk::kImageHeightDefault);
    }
    file.WriteInteger(hk::kZorbel, hk::kImageWidth, width);
    file.WriteInteger(hk::kZorbel, hk::kImageHeight, height);
    // The font combo is editable, so currentText holds whatever name was typed.
    file.WriteString(hk::kZorbel, hk::kFontName, Kept(cmbScreenFont->currentText(), fontName_));
    file.WriteBool(hk::kZorbel, hk::kLegacyMode, chkLegacyMode->isChecked());
    file.WriteBool(hk::kZorbel, hk::kAutoExtract, chkAutoExtract->isChecked());
}

void TfrmSystemSet::FillPages(const std::string& select) {
    // Saved and restored rather than cleared, so a call from LoadSettings leaves loading_ set and
    // a call from cmbStartBookChange still keeps cmbStartPageChange quiet while refilling.
    const bool wasLoading = loading_;
    loading_ = true;
    plat::TStringList pages;
    const std::string book = ComboGetText(cmbStartBook);
    // With no current book, the page list is left empty.
    if (cmbStartBook->currentIndex() >= 0) ZorbelCtrl->File->GetPageList(book, pages);
    FillCombo(cmbStartPage, pages);
    ComboSelectText(cmbStartPage, select);
    loading_ = wasLoading;
    // Runs after the refill: a new book with no page chosen disables OK.
    UpdateOkState();
}

void TfrmSystemSet::UpdateOkState() {
    // Both the book and the page need a current entry (index 0 or more).
    btnOK->setEnabled(cmbStartBook->currentIndex() >= 0 && cmbStartPage->currentIndex() >= 0);
}

void TfrmSystemSet::cmbStartBookChange() {
    // Another book: the author picks its page, so none is chosen for them.
    FillPages({});
}

// A page choice only affects whether OK is enabled.
void TfrmSystemSet::cmbStartPageChange() { UpdateOkState(); }

void TfrmSystemSet::cmbValueOnlyDropDown(QComboBox* combo) {
    // Runs in place of the drop-down list for the width and height combos, passing the combo, 0
    // and ZorbelCtrl.
    PopupKeypad(combo, 0, ZorbelCtrl);
}

void TfrmSystemSet::btnOpeningGraphicClick() {
    if (ZorbelCtrl == nullptr) return;
    const std::string name = ChooseDataFile(*ZorbelCtrl, kPictureFilter);
    // An empty name means nothing was chosen, so the field is left as it was.
    if (name.empty()) return;
    // Setting opening_ as well lets Kept see the field as unchanged and write these exact bytes.
    opening_ = name;
    SetTextOf(edtOpeningGraphic, name);
}

void TfrmSystemSet::btnOKClick() {
    // Does nothing while OK is disabled, that is, while a start book or page is not chosen.
    if (!btnOK->isEnabled()) return;
    if (CheckTypedTexts(*this)) accept();
}

void TfrmSystemSet::btnHelpClick() {
    // Help needs both a ZorbelCtrl and its Help.
    if (ZorbelCtrl != nullptr && ZorbelCtrl->Help) ZorbelCtrl->Help->ShowHelp(kHelpPage, false);
}

}  // namespace editor
