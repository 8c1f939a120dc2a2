// The dialog of @DynamicLayer: an overlay item that shows nothing, a picture (animated and/or
// changing with its state) or a text, and what a click on it does.
#ifndef EDITOR_CMD_DYNA_H
#define EDITOR_CMD_DYNA_H

#include <array>
#include <string>

#include "editor/Cmd_controls.h"
#include "editor/Cmd_picture.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace editor {

// The memo's text back into the stored form: every line break becomes "#", one that ends an
// empty line " #"; carriage returns are dropped and a single trailing line break is not kept.
std::string MemoTextToText(const std::string& memo);

class TfrmCmdDynamicLayer : public TAreaCommandDialog {
public:
    explicit TfrmCmdDynamicLayer(QWidget* owner = nullptr);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    void cmbBookNameChange();
    void btnImageFileSetClick();
    void btnAreaSetClick();
    void EnabledChange();
    void cmbValueDropDown(QComboBox* combo);
    void cmbValueOnlyDropDown(QComboBox* combo);
    void UpdateControls();
    void SetBookList(const std::string& book);
    void SetPageList(const std::string& book, const std::string& page);
    void TextToMemo(const std::string& text);
    std::string MemoToText() const;

    QTabWidget* PageControl = nullptr;
    QWidget* tabBasic = nullptr;
    QComboBox* cmbLayerType = nullptr;
    TValueCombo* cmbLeft = nullptr;
    TValueCombo* cmbTop = nullptr;
    TValueCombo* cmbWidth = nullptr;
    TValueCombo* cmbHeight = nullptr;
    QPushButton* btnAreaSet = nullptr;

    QWidget* tabImage = nullptr;
    QLineEdit* edtImageFile = nullptr;
    QPushButton* btnImageFileSet = nullptr;
    QCheckBox* chkAnimeCount = nullptr;
    TValueCombo* cmbAnimeCount = nullptr;
    QRadioButton* rbAnimeRepeat = nullptr;
    QRadioButton* rbAnimeOnce = nullptr;
    QRadioButton* rbAnimeTimer = nullptr;

    QWidget* tabImageDiv = nullptr;
    QCheckBox* chkImageDivide = nullptr;
    QComboBox* cmbDivideCount = nullptr;
    // Rows "選択不可", "通常", "選択中"; buttons "１" … "４".
    std::array<QRadioButton*, 4> rbImageIndex_Disable{};
    std::array<QRadioButton*, 4> rbImageIndex_Idle{};
    std::array<QRadioButton*, 4> rbImageIndex_Select{};

    QWidget* tabText = nullptr;
    QPlainTextEdit* memText = nullptr;

    QWidget* tabClick = nullptr;
    QComboBox* cmbClickMode = nullptr;
    QComboBox* cmbCall = nullptr;
    QComboBox* cmbBookName = nullptr;
    QComboBox* cmbPageName = nullptr;
    QCheckBox* chkCursorChange = nullptr;
    QCheckBox* chkClickableClear = nullptr;

    QWidget* tabSystem = nullptr;
    TValueCombo* cmbAttrID = nullptr;
    QComboBox* cmbActiveMode = nullptr;
    QCheckBox* chkKeepExecuteMode = nullptr;

protected:
    void BeforeRun() override;

private:
    // The division count the image settings stand for: 2 to 4 when divided, else 1.
    int DivideCount() const;
};

}  // namespace editor

#endif
