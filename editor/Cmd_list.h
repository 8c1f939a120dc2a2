// The three command lists of the main window: the command list of the open page (one row per
// command, drawn from the command itself: indent by depth, icon by type, the one-line text), the
// command box (the fixed rows of commands that can be entered) and the user palette; the mapping
// of box rows to command types and of types to icons.
#ifndef EDITOR_CMD_LIST_H
#define EDITOR_CMD_LIST_H

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <vector>

namespace core {
class TZorbelCommand;
}

namespace editor {

inline constexpr int32_t kCommandBoxRows = 21;
// Pixels of indent per nesting level, and the least row height.
inline constexpr int kIndentPerDepth = 16;
inline constexpr int kMinRowHeight = 16;

// The command box's rows: row 21 (not shown) gives "@System"; any other row 0.
int32_t CommandBoxRowToType(int32_t row);
// The row's text in the box (UTF-8), for rows 0 to 20.
const char* CommandBoxText(int32_t row);
// The icon of a command type in every list.
int32_t CommandTypeToImage(int32_t type);

// One empty row per command of the page: the rows hold nothing, the delegate draws each from
// the command, so filling the list costs the same for any command.
class TCommandListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void Reset(int count);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int count_ = 0;
};

// Draws a command list row: the row's command from the controller, indented 16 pixels per
// depth, its icon (none for a comment, whose text is green) and its one-line text whose top
// stands the font's pixel height above the row's bottom.
class TCommandRowDelegate : public QStyledItemDelegate {
public:
    // commandAt fills the command of a row; false when there is none.
    using TCommandAt = std::function<bool(int row, core::TZorbelCommand& command)>;
    TCommandRowDelegate(TCommandAt commandAt, const std::vector<QIcon>& images, QObject* parent)
        : QStyledItemDelegate(parent), commandAt_(std::move(commandAt)), images_(images) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TCommandAt commandAt_;
    const std::vector<QIcon>& images_;
};

// Draws a row of the command box or the palette: the icon of the row's type two pixels from the
// left, then the row's text.
class TIconRowDelegate : public QStyledItemDelegate {
public:
    TIconRowDelegate(std::function<int32_t(int row)> typeOfRow, const std::vector<QIcon>& images, QObject* parent)
        : QStyledItemDelegate(parent), typeOfRow_(std::move(typeOfRow)), images_(images) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int32_t(int row)> typeOfRow_;
    const std::vector<QIcon>& images_;
};

}  // namespace editor

#endif
