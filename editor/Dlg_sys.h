// The system settings dialog: the keys of head block "Zorbel" the author chooses (title,
// author, opening picture, start book and page, debug mode, screen size, font, legacy mode,
// automatic extraction), read when it opens and written on OK only.
#ifndef EDITOR_DLG_SYS_H
#define EDITOR_DLG_SYS_H

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace editor {

class TZorbelCtrl;
class TValueCombo;

class TfrmSystemSet : public QDialog {
public:
    explicit TfrmSystemSet(QWidget* owner);

    // The basic page in front, LoadSettings, the run, SaveSettings on OK; true on OK.
    bool Execute();
    void LoadSettings();
    void SaveSettings();

    void cmbStartBookChange();
    void cmbStartPageChange();
    void cmbValueOnlyDropDown(QComboBox* combo);
    void btnOpeningGraphicClick();
    // OK closes the dialog once every typed text can be stored.
    void btnOKClick();
    void btnHelpClick();

    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned

    QTabWidget* PageControl = nullptr;
    QWidget* tabBasic = nullptr;
    QWidget* tabScreen = nullptr;
    QWidget* tabLegacy = nullptr;
    QLineEdit* edtTitle = nullptr;
    QLineEdit* edtCreator = nullptr;
    QLineEdit* edtOpeningGraphic = nullptr;
    QPushButton* btnOpeningGraphic = nullptr;
    QComboBox* cmbStartBook = nullptr;
    QComboBox* cmbStartPage = nullptr;
    QCheckBox* chkDebugMode = nullptr;
    QRadioButton* rbScreenSize_vga = nullptr;
    QRadioButton* rbScreenSize_svga = nullptr;
    QRadioButton* rbScreenSize_custom = nullptr;
    TValueCombo* cmbScreenWidth = nullptr;
    TValueCombo* cmbScreenHeight = nullptr;
    QComboBox* cmbScreenFont = nullptr;
    QCheckBox* chkLegacyMode = nullptr;
    QCheckBox* chkAutoExtract = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

private:
    void FillPages(const std::string& select);
    void UpdateOkState();

    bool loading_ = false;
    // The texts as read: a text the author left as it was is written back in its own bytes
    // (some characters have two codes, and the way back from the screen would pick one).
    std::string title_;
    std::string creator_;
    std::string opening_;
    std::string fontName_;
};

}  // namespace editor

#endif
