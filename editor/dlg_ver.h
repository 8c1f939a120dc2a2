// The version dialog: the program's version and the command version its documents carry.
#ifndef EDITOR_DLG_VER_H
#define EDITOR_DLG_VER_H

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace editor {

// The program's version as the dialog shows it ("3.100").
inline constexpr double kProgramVersion = 3.1;

class TfrmVersion : public QDialog {
public:
    explicit TfrmVersion(QWidget* owner);

    void FormShow();

    QFrame* Panel = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblComment = nullptr;
    QLabel* lblCmdVer = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace editor

#endif
