// The help settings dialog: the local help folder, the online help location and the two
// online flags of the controller's help control, which keeps them for the user's next run.
#ifndef EDITOR_DLG_CFG_H
#define EDITOR_DLG_CFG_H

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace editor {

class TZorbelCtrl;

class TfrmConfig : public QDialog {
public:
    explicit TfrmConfig(QWidget* owner);

    // LoadSettings, the run, SaveSettings on OK; true on OK.
    bool Execute();
    void LoadSettings();
    void SaveSettings();

    // OK closes the dialog once the online location can be stored.
    void btnOKClick();
    void btnHelpClick();
    // Each puts its setting's initial value into its edit (stored on OK like a typed one).
    void btnLocalHelpPath_DefaultClick();
    void btnNetworkHelpPath_DefaultClick();

    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned

    QTabWidget* PageControl = nullptr;
    QWidget* tabHelp = nullptr;
    QLineEdit* edtLocalHelpPath = nullptr;
    QLineEdit* edtNetworkHelpPath = nullptr;
    QCheckBox* chkNetworkConnect = nullptr;
    QCheckBox* chkNetworkConnectAsk = nullptr;
    QPushButton* btnLocalHelpPath_Default = nullptr;
    QPushButton* btnNetworkHelpPath_Default = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
};

}  // namespace editor

#endif
