// The extract tool's window: the archive path and its kind on the first page, the log on the
// second. The work itself is TPackageExtractor.
#ifndef TOOLS_UNBIND_UNBIND_MAIN_H
#define TOOLS_UNBIND_UNBIND_MAIN_H

#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/tool_frame.h"
#include "tools/unbind/package_extractor.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tools::unpack {

class TfrmMain : public tools::TToolForm {
    Q_OBJECT
public:
    // FormCreate: firstArgument fills the path field; no kind is chosen yet.
    explicit TfrmMain(const std::filesystem::path& firstArgument);

    void btnPackageFileClick() { BrowseForFile(); }
    void btnExtractPackageClick();
    void DropPackageFile(const std::vector<std::filesystem::path>& files) { TakeDroppedFile(files); }

    QLabel* lblPackageFile = nullptr;
    QLineEdit* edtPackageFile = nullptr;
    QPushButton* btnPackageFile = nullptr;
    QLabel* lblExtractType = nullptr;
    QRadioButton* rbExecutePackage = nullptr;
    QRadioButton* rbZorbelPackage = nullptr;
    QRadioButton* rbSystemLibrary = nullptr;
    QPushButton* btnExtractPackage = nullptr;

    TPackageExtractor Extractor;

protected:
    void FilesDropped(const std::vector<std::filesystem::path>& files) override { DropPackageFile(files); }

private:
    void BuildSettingPage();
};

}  // namespace tools::unpack

#endif
