// The track-bar pop-up of the text dialogs: picks a font-size step (-10 … +10) or a wait time
// in tenths of a second (0 … 20) for the tag it inserts.
#ifndef EDITOR_FRMFONT_H
#define EDITOR_FRMFONT_H

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;

namespace editor {

class TfrmFontSetting : public QDialog {
public:
    explicit TfrmFontSetting(QWidget* owner);

    // Placed with its top-left corner at the screen point x, y; the position on OK, else 0.
    int Execute(int x, int y);
    void TrackBarChange();
    void UpdateLabel();

    int32_t Mode = 1;  // 1 font-size step, 2 wait time; set before Execute

    QSlider* TrackBar = nullptr;
    QLabel* lblValue = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace editor

#endif
