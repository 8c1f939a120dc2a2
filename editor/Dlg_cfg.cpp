/*
 * Builds the settings dialog, with one visible tab for the help settings, and moves the values of
 * the controller's help control into and out of it. Execute does nothing without a controller and
 * its help control; otherwise LoadSettings fills the edits, the modal run follows, and
 * SaveSettings writes the values back only on OK. OK only checks that the online location converts
 * and then accepts; Cancel rejects, so nothing is stored. Every button handler except Cancel runs
 * inside plat::Guarded through one wrapping lambda.
 */
#include "editor/Dlg_cfg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "editor/Cmd_controls.h"
#include "editor/Dlg_place.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/qtext.h"

namespace editor {

namespace {

// The page opened by the Help button.
constexpr char kHelpPage[] = "help_config2.htm";


}  // namespace

TfrmConfig::TfrmConfig(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(plat::QJ("環境設定"));
    CenterOnOwnerWhenShown(owner, *this);  // over the main window, as the command dialogs stand
    PageControl = Named(new QTabWidget(this), "PageControl");
    // The first page holds nothing yet and is not shown.
    PageControl->addTab(new QWidget, QString());
    PageControl->setTabVisible(0, false);

    tabHelp = Named(new QWidget, "tabHelp");
    edtLocalHelpPath = Named(new QLineEdit(tabHelp), "edtLocalHelpPath");
    edtNetworkHelpPath = Named(new QLineEdit(tabHelp), "edtNetworkHelpPath");
    btnLocalHelpPath_Default = NewButton(tabHelp, "btnLocalHelpPath_Default", "デフォルトに戻す");
    btnNetworkHelpPath_Default = NewButton(tabHelp, "btnNetworkHelpPath_Default", "デフォルトに戻す");
    chkNetworkConnect =
        Named(new QCheckBox(plat::QJ("ローカルヘルプが見つからないときはネットワークを参照する"), tabHelp), "chkNetworkConnect");
    chkNetworkConnectAsk = Named(new QCheckBox(plat::QJ("ネットワークに接続する前に確認する"), tabHelp), "chkNetworkConnectAsk");
    auto* grid = new QGridLayout(tabHelp);
    grid->addWidget(new QLabel(plat::QJ("ローカルヘルプの参照先"), tabHelp), 0, 0, 1, 2);
    grid->addWidget(edtLocalHelpPath, 1, 0);
    grid->addWidget(btnLocalHelpPath_Default, 1, 1);
    grid->addWidget(new QLabel(plat::QJ("ネットワークヘルプの参照先"), tabHelp), 2, 0, 1, 2);
    grid->addWidget(edtNetworkHelpPath, 3, 0);
    grid->addWidget(btnNetworkHelpPath_Default, 3, 1);
    grid->addWidget(chkNetworkConnect, 4, 0, 1, 2);
    grid->addWidget(chkNetworkConnectAsk, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    PageControl->addTab(tabHelp, plat::QJ("ヘルプの設定"));
    // The first added tab would be the current one; this opens the dialog on the help page
    // instead.
    PageControl->setCurrentWidget(tabHelp);

    // The connect calls below use btnOK, btnCancel and btnHelp, so this call, which receives them,
    // must come first.
    AddSettingsButtons(*this, PageControl, btnOK, btnCancel, btnHelp);
    resize(420, 260);

    // Turns a member handler into a slot that runs it inside plat::Guarded; each guarded button
    // goes through this same path.
    const auto guarded = [this](void (TfrmConfig::*handler)()) {
        return [this, handler] { plat::Guarded([&] { (this->*handler)(); }); };
    };
    connect(btnOK, &QPushButton::clicked, this, guarded(&TfrmConfig::btnOKClick));
    // Cancel rejects directly, so Execute returns false and SaveSettings never runs.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, guarded(&TfrmConfig::btnHelpClick));
    connect(btnLocalHelpPath_Default, &QPushButton::clicked, this, guarded(&TfrmConfig::btnLocalHelpPath_DefaultClick));
    connect(btnNetworkHelpPath_Default, &QPushButton::clicked, this,
            guarded(&TfrmConfig::btnNetworkHelpPath_DefaultClick));
}

bool TfrmConfig::Execute() {
    // Returns false without showing the dialog, so LoadSettings and SaveSettings never dereference
    // a missing help control.
    if (ZorbelCtrl == nullptr || !ZorbelCtrl->Help) return false;
    LoadSettings();
    if (exec() != QDialog::Accepted) return false;
    SaveSettings();
    return true;
}

void TfrmConfig::LoadSettings() {
    const THelpControl& help = *ZorbelCtrl->Help;
    // The edit shows the ShownPath form; SaveSettings compares against this same form to find
    // whether the author changed it.
    edtLocalHelpPath->setText(plat::ShownPath(help.HelpPath));
    edtNetworkHelpPath->setText(plat::ToQ(help.HelpUrl));
    chkNetworkConnect->setChecked(help.HelpConnect);
    chkNetworkConnectAsk->setChecked(help.HelpConnectAsk);
}

void TfrmConfig::SaveSettings() {
    THelpControl& help = *ZorbelCtrl->Help;
    // A text left as it was keeps the value as it was: a folder name's bytes and the online
    // location's code page 932 bytes need not survive the way through the screen.
    if (edtLocalHelpPath->text() != plat::ShownPath(help.HelpPath))
        help.HelpPath = plat::HostPathFromQ(edtLocalHelpPath->text());
    if (edtNetworkHelpPath->text() != plat::ToQ(help.HelpUrl)) help.HelpUrl = plat::FromQ(edtNetworkHelpPath->text());
    // The two flags are always written back, changed or not.
    help.HelpConnect = chkNetworkConnect->isChecked();
    help.HelpConnectAsk = chkNetworkConnectAsk->isChecked();
}

void TfrmConfig::btnOKClick() {
    // The folder is a path of this machine and may hold any character; the online location is
    // kept in code page 932.
    std::string bytes;
    QString missing;
    // On failure, missing receives the characters that cannot be converted; they are added to the
    // message, and the dialog stays open so the author can correct the text.
    if (!plat::TryFromQ(edtNetworkHelpPath->text(), bytes, missing)) {
        plat::Dialogs().MessageBox(plat::QJ("入力された文字列には使えない文字が含まれています：") + missing,
                                   plat::MsgKind::Error, plat::mbOK);
        return;
    }
    accept();
}

void TfrmConfig::btnHelpClick() {
    // Does nothing when there is no help control.
    if (ZorbelCtrl != nullptr && ZorbelCtrl->Help) ZorbelCtrl->Help->ShowHelp(kHelpPage, false);
}

void TfrmConfig::btnLocalHelpPath_DefaultClick() {
    if (ZorbelCtrl != nullptr && ZorbelCtrl->Help)
        edtLocalHelpPath->setText(plat::ShownPath(ZorbelCtrl->Help->DefaultHelpPath));
}

// This system names no online help location of its own.
void TfrmConfig::btnNetworkHelpPath_DefaultClick() { edtNetworkHelpPath->clear(); }

}  // namespace editor
