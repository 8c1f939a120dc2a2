// The debug window: beside the main window when the work's DebugMode is 1, it shows after every
// interpreter step the position and call stack, window 0's layers and overlay items, and every
// variable. It only reads the engine's state.
#ifndef PLAYER_RTM_DEBUG_H
#define PLAYER_RTM_DEBUG_H

#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QPixmap>
#include <QTabBar>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "platform/strings.h"

namespace player {

class TZorbelAccessControl;
class TScreenControl;

class TfrmDebugInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDebugInfo(QWidget* owner = nullptr);
    ~TfrmDebugInfo() override;

    QFrame* Panel1 = nullptr;
    QTabBar* TabControl = nullptr;
    QHeaderView* HeaderControl = nullptr;
    QListWidget* lstDebugInfo = nullptr;
    std::array<QPixmap, 8> ImageList;

    TZorbelAccessControl* AccessControl = nullptr;  // not owned
    TScreenControl* ScreenControl = nullptr;        // not owned
    std::unique_ptr<plat::TStringList> StackLines;
    std::unique_ptr<plat::TStringList> LayerLines;
    std::unique_ptr<plat::TStringList> OverlayLines;
    std::unique_ptr<plat::TStringList> ValueLines;
    std::unique_ptr<plat::TStringList> TextLines;
    // Notes for the author (save files refused or not written), newest last, shown in the
    // process tab below the stack.
    plat::TStringList NoteLines;

    void FormCreate();
    void FormDestroy();
    void UpdateInfo();
    void RefillList();
    void TabControlChange();
    int lstDebugInfoMeasureItem(int index) const;
    void lstDebugInfoDrawItem(QPainter& painter, int index, const QRect& rect) const;
    void Report(const std::string& note);

    // What row index of the current tab shows: its icon (-1 none), the name column and the value
    // column (code page 932). A blank row is a separator.
    struct TRow {
        int Icon = -1;
        std::string Name;
        std::string Value;
        bool Blank = false;
    };
    TRow RowOf(int index) const;
    // The text of row index of the current tab, as the list holds it.
    std::string RowText(int index) const;
    int RowCount() const;

    static constexpr int kValueColumn = 150;  // the header's first section
    static constexpr size_t kValueBytes = 32;
    static constexpr int kMaxNotes = 8;
};

}  // namespace player

#endif
