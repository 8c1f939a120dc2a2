#include "tools/bind/bind_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/qtext.h"

namespace tools::pack {

using tools::BoldLabel;
using tools::Named;

std::string TfrmMain::DefaultStubPath() { return plat::ApplicationDir() + "mod_zp3.ssx"; }

TfrmMain::TfrmMain(const std::string& firstArgument, const std::string& stubPath)
    : TToolForm(plat::J("Quillery３　パッケージユーティリティ"), plat::J("パッケージユーティリティ"), 420),
      Maker(stubPath, [this](const std::string& line) { Log(line); }) {
    BuildSettingPage();
    edtSourceFile->setText(plat::ToQ(firstArgument));
    rbExecutePackage->setChecked(true);
    PageControl->setCurrentWidget(tabSetting);
    ClearLog();
    Log("Zorbel Package Utility Ver.2.0");
}

void TfrmMain::BuildSettingPage() {
    QVBoxLayout* page = BuildPages(plat::J("パッケージの作成"), plat::J("出力ログ"));
    lblSourceFile = BoldLabel("lblSourceFile", plat::J("ソースファイル (*.zf3)"));
    edtSourceFile = Named(new QLineEdit, "edtSourceFile");
    btnSourceFile = Named(new QPushButton(plat::ToQ(plat::J("参照(&S)"))), "btnSourceFile");
    lblPackageType = BoldLabel("lblPackageType", plat::J("作成するパッケージの種類"));
    rbExecutePackage = Named(new QRadioButton(plat::ToQ(plat::J("実行型パッケージ (*.exe)"))), "rbExecutePackage");
    rbZorbelPackage = Named(new QRadioButton(plat::ToQ(plat::J("Zorbelパッケージ (*.zp3)"))), "rbZorbelPackage");
    btnMakePackage = Named(new QPushButton(plat::ToQ(plat::J("パッケージの作成"))), "btnMakePackage");
    LayOutSettingPage(page, lblSourceFile, edtSourceFile, btnSourceFile, lblPackageType,
                      {rbExecutePackage, rbZorbelPackage}, btnMakePackage, [this] { btnSourceFileClick(); },
                      [this] { btnMakePackageClick(); });
}

void TfrmMain::btnSourceFileClick() {
    if (Busy()) return;
    const std::string path = plat::Dialogs().OpenFileName("", "", plat::J("Zorbelファイル(*.zf3)"));
    if (path.empty()) return;
    edtSourceFile->setText(plat::ToQ(path));
    rbExecutePackage->setChecked(true);
}

void TfrmMain::DropSourceFile(const std::vector<std::string>& files) {
    if (Busy()) return;
    const auto file = TakeOneDroppedFile(files);
    if (!file) return;
    edtSourceFile->setText(plat::ToQ(*file));
    rbExecutePackage->setChecked(true);
    PageControl->setCurrentWidget(tabSetting);
}

void TfrmMain::btnMakePackageClick() {
    if (Busy()) return;
    const std::string source = plat::FromQ(edtSourceFile->text());
    if (source.empty()) {
        plat::Dialogs().MessageDlg(plat::J("作成元となるZorbelファイルを指定してください"), plat::MsgKind::Error,
                                   plat::mbOK);
        return;
    }
    const TRun run(*this);
    PageControl->setCurrentWidget(tabLog);
    Log("");
    const bool plainPackage = !rbExecutePackage->isChecked();
    Log(plainPackage ? plat::J("Zorbelパッケージ(.zp3)を作成します") : plat::J("実行型パッケージ(.exe)を作成します"));
    Maker.MakePackage(source, plainPackage);
}

}  // namespace tools::pack
