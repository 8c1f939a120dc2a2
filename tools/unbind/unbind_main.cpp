/*
 * Builds the extract tool's window and hands the chosen file and kind to TPackageExtractor. The
 * constructor lays out the setting page, fills the path field from the first argument, shows that
 * page and starts the log with the version line. BuildSettingPage gathers its widgets into a
 * TFileRow and passes it to LayOutSettingPage with the browse and extract callbacks. The extract
 * click maps the checked radio button to a TPackageKind, logs which kind it will extract and stops
 * without extracting when none is checked.
 */
#include "tools/unbind/unbind_main.h"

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

namespace tools::unpack {

using tools::BoldLabel;
using tools::Named;

TfrmMain::TfrmMain(const std::filesystem::path& firstArgument)
    : TToolForm(plat::J("Quillery３　パッケージ展開ツール"), plat::J("パッケージ展開ツール"), 420),
      Extractor([this](const QString& line) { Log(line); }) {
    BuildSettingPage();
    // BuildSettingPage must run first, because edtPackageFile stays null until it creates the
    // field.
    edtPackageFile->setText(plat::ShownPath(firstArgument));
    PageControl->setCurrentWidget(tabSetting);
    // Clearing first makes the version line the first entry of the log.
    ClearLog();
    Log("Package Extract Tool Ver.2.10");
}

void TfrmMain::BuildSettingPage() {
    QVBoxLayout* page = BuildPages(plat::J("パッケージの作成"), plat::J("出力ログ"));
    lblPackageFile = BoldLabel("lblPackageFile", plat::J("パッケージファイル (*.zp3/*.exe/*.zml)"));
    edtPackageFile = Named(new QLineEdit, "edtPackageFile");
    btnPackageFile = Named(new QPushButton(plat::ToQ(plat::J("参照(&S)"))), "btnPackageFile");
    lblExtractType = BoldLabel("lblExtractType", plat::J("展開するパッケージの指定"));
    rbExecutePackage = Named(new QRadioButton(plat::ToQ(plat::J("実行型パッケージ (*.exe)"))), "rbExecutePackage");
    rbZorbelPackage = Named(new QRadioButton(plat::ToQ(plat::J("Zorbelパッケージ (*.zp3)"))), "rbZorbelPackage");
    rbSystemLibrary = Named(new QRadioButton(plat::ToQ(plat::J("システムライブラリ (*.zml)"))), "rbSystemLibrary");
    btnExtractPackage = Named(new QPushButton(plat::ToQ(plat::J("パッケージの展開"))), "btnExtractPackage");
    TFileRow row;
    row.label = lblPackageFile;
    row.edit = edtPackageFile;
    row.browse = btnPackageFile;
    row.kindLabel = lblExtractType;
    // The buttons are listed in the order of TPackageKind's values 0 to 2.
    row.kinds = {rbExecutePackage, rbZorbelPackage, rbSystemLibrary};
    row.action = btnExtractPackage;
    row.filter = plat::J("Zorbelパッケージ(*.zp3);;実行型パッケージ(*.exe);;システムライブラリ(*.zml)");
    row.missingFile = plat::J("展開するパッケージファイルを指定してください");
    LayOutSettingPage(page, std::move(row), [this] { btnPackageFileClick(); }, [this] { btnExtractPackageClick(); });
}

void TfrmMain::btnExtractPackageClick() {
    RunWithFile([this](const std::filesystem::path& path) {
        int kind = -1;
        if (rbExecutePackage->isChecked()) {
            kind = pkExecutePackage;
            Log(plat::J("実行型パッケージ(.exe)を展開します"));
        } else if (rbZorbelPackage->isChecked()) {
            kind = pkZorbelPackage;
            Log(plat::J("Zorbelパッケージ(.zp3)を展開します"));
        } else if (rbSystemLibrary->isChecked()) {
            kind = pkSystemLibrary;
            Log(plat::J("システムライブラリ(.zml)を展開します"));
        } else {
            Log(plat::J("展開するファイルの種別を指定してください"));
            return;
        }
        Extractor.ExtractPackage(path, kind);
    });
}

}  // namespace tools::unpack
