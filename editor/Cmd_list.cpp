/*
 * Maps the 21 command-box rows to their text and command types, maps command types to icon
 * indexes, and paints the rows of the editor's lists. The model holds only a row count; each
 * delegate fetches what to draw when it paints. Both delegates share the same helpers to fill the
 * background, draw the icon and draw the text, so all lists get the same row height, icon square
 * and text placement.
 */
#include "editor/Cmd_list.h"

#include <QFontInfo>
#include <QPainter>
#include <array>

#include "core/cmd_obj.h"
#include "core/cmd_text.h"
#include "platform/qtext.h"

namespace editor {

namespace {

// One command-box row: its UTF-8 text and the command type it enters. The array index is the row
// number.
struct TBoxRow {
    const char* text;
    int32_t type;
};

// The blanks around "もし" and before "そうでなければ" and "ここまで。" are ideographic spaces.
const std::array<TBoxRow, kCommandBoxRows> kBoxRows = {{
    {"注釈", core::ctRem},
    {"メッセージの表示", core::ctMessageDraw},
    {"グラフィックの表示", core::ctGraphicDraw},
    {"音楽を演奏する", core::ctMusic},
    {"効果音を鳴らす", core::ctSound},
    {"音楽を止める", core::ctMusicStop},
    {"しばらく待つ", core::ctWait},
    {"数値変数の操作をする", core::ctValueCtrl},
    {"文字列変数の操作をする", core::ctStringCtrl},
    {"選択肢を表示する", core::ctSelect},
    {"ほかのページに移る", core::ctMove},
    {"条件分岐\u3000もし … ならば", core::ctIf},
    {"条件分岐\u3000そうでなければ", core::ctElse},
    {"条件分岐\u3000ここまで。", core::ctEndif},
    {"文字列の入力", core::ctStringInput},
    {"レイヤーの制御をする", core::ctLayerCtrl},
    {"ダイナミックレイヤーの作成", core::ctDynamicLayer},
    {"ダイナミックレイヤーのクリア", core::ctDynamicLayerClear},
    {"サブルーチンの呼び出し", core::ctCall},
    {"サブルーチンからもどる", core::ctReturn},
    {"セーブコントロール", core::ctSaveCtrl},
}};

// Rows are never shorter than the 16-pixel icon, and they grow when the font is taller.
int RowHeight(const QFont& font) { return std::max(kMinRowHeight, QFontMetrics(font).height()); }

// Fills the row with the list's colours for its state; returns the text colour to use.
QColor FillRow(QPainter& painter, const QStyleOptionViewItem& option) {
    // The disabled colour group is chosen for disabled rows, so both the background and the
    // returned text colour dim together.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter.fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    return option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
}

// An icon index outside the list draws nothing. The icon fills a 16-by-16 square at the row's top.
void DrawIcon(QPainter& painter, const std::vector<QIcon>& images, int32_t type, int x, int top, bool enabled) {
    const size_t image = static_cast<size_t>(CommandTypeToImage(type));
    if (image < images.size())
        images[image].paint(&painter, QRect(x, top, kMinRowHeight, kMinRowHeight), Qt::AlignCenter,
                            enabled ? QIcon::Normal : QIcon::Disabled);
}

// The text's top stands the font's pixel height above the row's bottom.
void DrawText(QPainter& painter, const QStyleOptionViewItem& option, int x, const QString& text, const QColor& colour) {
    const QFontMetrics metrics(option.font);
    // For example, a row at y 100 with height 20 and a 12-pixel font gives a top of 108, and the
    // baseline is drawn at 108 plus the ascent.
    const int top = option.rect.y() + option.rect.height() - QFontInfo(option.font).pixelSize();
    painter.setFont(option.font);
    painter.setPen(colour);
    painter.drawText(QPoint(x, top + metrics.ascent()), text);
}

}  // namespace

int32_t CommandBoxRowToType(int32_t row) {
    // Row 21 is one past the visible rows and gives ctSystem; a negative row or a row above 21
    // gives ctUnknown.
    if (row >= 0 && row < kCommandBoxRows) return kBoxRows[static_cast<size_t>(row)].type;
    return row == kCommandBoxRows ? core::ctSystem : core::ctUnknown;
}

const char* CommandBoxText(int32_t row) {
    // Out-of-range rows give the empty string rather than a null pointer.
    return row >= 0 && row < kCommandBoxRows ? kBoxRows[static_cast<size_t>(row)].text : "";
}

// Some ranges pass through unchanged and others are moved. For example, 9 and 10 swap, 14 gives
// 17, 15 to 19 give 18 to 22, and 20, 21 and 22 give 15, 16 and 14. Anything below 1 or above 25
// gives image 0.
int32_t CommandTypeToImage(int32_t type) {
    if (type >= 1 && type <= 8) return type;
    if (type == 9) return 10;
    if (type == 10) return 9;
    if (type >= 11 && type <= 13) return type;
    if (type == 14) return 17;
    if (type >= 15 && type <= 19) return type + 3;
    if (type == 20) return 15;
    if (type == 21) return 16;
    if (type == 22) return 14;
    if (type >= 23 && type <= 25) return type;
    return 0;
}

// ---------------------------------------------------------------- the command list's rows

void TCommandListModel::Reset(int count) {
    beginResetModel();
    // A negative count is clamped to 0. Resetting the model makes attached views drop their rows
    // and ask for the new count.
    count_ = std::max(count, 0);
    endResetModel();
}

// The list is flat, so a valid parent has no children.
int TCommandListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

// The rows carry no data; TCommandRowDelegate draws each one from the command that commandAt_
// supplies.
QVariant TCommandListModel::data(const QModelIndex&, int) const { return {}; }

void TCommandRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Saving and restoring the painter keeps this row's pen and font from leaking into the next
    // row painted.
    painter->save();
    const QColor textColour = FillRow(*painter, option);
    core::TZorbelCommand command;
    // When no command is found, only the background and any focus frame are drawn.
    if (commandAt_(index.row(), command)) {
        // A negative depth is treated as 0. For example, depth 2 indents the row by 32 pixels.
        int x = option.rect.x() + kIndentPerDepth * std::max(command.Depth, 0);
        QColor colour = textColour;
        // A comment gets no icon, so its green text starts right at the indent.
        if (command.Type == core::ctRem) {
            colour = QColor(0, 128, 0);
        } else {
            DrawIcon(*painter, images_, command.Type, x, option.rect.y(), true);
            x += kMinRowHeight;
        }
        DrawText(*painter, option, x, plat::ToQ(core::CommandToText(command)), colour);
    }
    // The focus frame is dotted in the text colour and pulled in by one pixel so that it stays
    // inside the row.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(textColour, 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize TCommandRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), RowHeight(option.font)};
}

// ---------------------------------------------------------------- the command box and the palette

void TIconRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QColor textColour = FillRow(*painter, option);
    // The icon and text are drawn with the palette of the row's current state.
    const int x = option.rect.x() + 2;
    const bool enabled = option.state & QStyle::State_Enabled;
    // The text comes from the model's display role, not from CommandBoxText, so the palette can
    // show its own labels.
    DrawIcon(*painter, images_, typeOfRow_(index.row()), x, option.rect.y(), enabled);
    DrawText(*painter, option, x + kMinRowHeight, index.data(Qt::DisplayRole).toString(), textColour);
    painter->restore();
}

QSize TIconRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    // Width is a 2-pixel margin, the 16-pixel icon, the text width and 4 pixels more. For example,
    // text 100 pixels wide gives 122.
    return {2 + kMinRowHeight + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4,
            RowHeight(option.font)};
}

}  // namespace editor
