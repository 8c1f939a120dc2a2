/*
 * Builds the package utility's window and hands the real work to the TPackageMaker member. The
 * constructor builds the setting page, puts the first argument into the source field, selects the
 * self-running kind, shows the setting page and starts the log with a version line. The make
 * button passes the chosen source to MakePackage through RunWithFile, and the radio buttons decide
 * the kind. The maker's log lines go to the form's own log.
 */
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

// The stub is looked for beside the running program.
std::filesystem::path TfrmMain::DefaultStubPath() { return plat::ApplicationDir() / "mod_zp3.ssx"; }

TfrmMain::TfrmMain(const std::filesystem::path& firstArgument, const std::filesystem::path& stubPath)
    : TToolForm(plat::J("Quillery３　パッケージユーティリティ"), plat::J("パッケージユーティリティ"), 420),
      Maker(stubPath, [this](const QString& line) { Log(line); }) {
    BuildSettingPage();
    edtSourceFile->setText(plat::ShownPath(firstArgument));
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
    TFileRow row;
    row.label = lblSourceFile;
    row.edit = edtSourceFile;
    row.browse = btnSourceFile;
    row.kindLabel = lblPackageType;
    row.kinds = {rbExecutePackage, rbZorbelPackage};
    row.action = btnMakePackage;
    row.filter = plat::J("Zorbelファイル(*.zf3)");
    // When browsing, the first kind, the self-running package, is selected.
    row.browseSelectsFirstKind = true;
    row.missingFile = plat::J("作成元となるZorbelファイルを指定してください");
    LayOutSettingPage(page, std::move(row), [this] { btnSourceFileClick(); }, [this] { btnMakePackageClick(); });
}

void TfrmMain::btnMakePackageClick() {
    RunWithFile([this](const std::filesystem::path& source) {
        // The plain kind is chosen whenever the self-running button is not checked.
        const bool plainPackage = !rbExecutePackage->isChecked();
        Log(plainPackage ? plat::J("Zorbelパッケージ(.zp3)を作成します") : plat::J("実行型パッケージ(.exe)を作成します"));
        Maker.MakePackage(source, plainPackage);
    });
}

}  // namespace tools::pack
