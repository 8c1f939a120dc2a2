#include "editor/Dlg_place.h"

#include <QEvent>
#include <algorithm>

namespace editor {

void CenterOnOwner(const QWidget* owner, QWidget& dialog) {
    if (owner == nullptr) return;
    // Windows are centred with their frames, title bar included. A dialog not yet framed by the
    // window manager is taken to get the frame its owner has, and moves by its inner area.
    const QRect ownerFrame = owner->frameGeometry();
    const bool framed = dialog.frameGeometry().size() != dialog.size();
    const QSize frame = framed ? dialog.frameGeometry().size() : dialog.size() + ownerFrame.size() - owner->size();
    const int left = ownerFrame.x() + ownerFrame.width() / 2 - frame.width() / 2;
    const int top = ownerFrame.y() + ownerFrame.height() / 2 - frame.height() / 2;
    const QPoint frameAt(std::max(left, 0), std::max(top, 0));
    dialog.move(framed ? frameAt : frameAt + owner->geometry().topLeft() - ownerFrame.topLeft());
}

namespace {

// Centres its dialog when the dialog is first shown: the show event comes after the layout has
// settled and before the window reaches the screen, so the window appears where it belongs.
class TCenterOnShow : public QObject {
public:
    TCenterOnShow(const QWidget* owner, QWidget& dialog) : QObject(&dialog), owner_(owner), dialog_(dialog) {
        dialog.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            CenterOnOwner(owner_, dialog_);
            dialog_.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    const QWidget* owner_;  // the dialog's owner, which outlives it
    QWidget& dialog_;
};

}  // namespace

void CenterOnOwnerWhenShown(const QWidget* owner, QWidget& dialog) {
    if (owner != nullptr) new TCenterOnShow(owner, dialog);  // a child of the dialog
}

}  // namespace editor
