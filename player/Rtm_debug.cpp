/*
 * Builds the debug tool window: a tab bar with three views, a one-section header and an
 * owner-drawn list. UpdateInfo refills five string lists from the access and screen controls, and
 * Report adds to NoteLines. RefillList copies the current tab's rows into the list widget.
 * TRowDelegate passes painting and sizing back to the form, which splits each row at '=' into an
 * icon, a name and a value. FormCreate runs from the constructor and FormDestroy from the
 * destructor. The owner must set AccessControl and ScreenControl afterwards; until both are set,
 * UpdateInfo does nothing.
 */
#include "player/Rtm_debug.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "platform/bitmap.h"
#include "platform/cp932.h"
#include "platform/qtext.h"
#include "player/Scrnctrl.h"
#include "player/Za_ctrl.h"

namespace player {

namespace {

// Rows are never shorter than the 16-pixel icon tile, even when the font's text is shorter.
constexpr int kMinRowHeight = 16;
constexpr int kIconSide = 16;

// The rows' icons: a coloured tile with a letter, one per kind of row.
QPixmap Icon(QColor colour, QChar letter) {
    // The background is transparent and the tile is inset by one pixel. Its outline is the fill
    // colour darkened, and the letter is centred over the whole 16×16 square, not the inset tile.
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawRect(1, 1, kIconSide - 3, kIconSide - 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kIconSide, kIconSide), Qt::AlignCenter, QString(letter));
    return pixmap;
}

// Draws the list's rows through the form, which knows what each row means.
class TRowDelegate : public QStyledItemDelegate {
public:
    // The form is the delegate's Qt parent, so the delegate is deleted with the form and form_
    // never outlives it.
    explicit TRowDelegate(TfrmDebugInfo& form) : QStyledItemDelegate(&form), form_(form) {}
    // The form paints the whole row, background included. The selection is then laid over it as
    // the palette highlight at alpha 60 of 255, so the icon and text show through.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        form_.lstDebugInfoDrawItem(*painter, index.row(), option.rect);
        if (option.state & QStyle::State_Selected) {
            QColor shade = option.palette.highlight().color();
            shade.setAlpha(60);
            painter->fillRect(option.rect, shade);
        }
    }
    // The width follows the view. The height comes from the form per row, which works only because
    // the list turns uniform item sizes off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(option.rect.width(), form_.lstDebugInfoMeasureItem(index.row()));
    }

private:
    TfrmDebugInfo& form_;
};

// The font is built as a plat::TFont with a name and the Shift-JIS charset, then converted. The
// pixel size is forced to 13 afterwards; the form itself uses the same font at 12 px.
QFont ListFont() {
    plat::TFont font;
    font.Name = plat::J("ＭＳ Ｐゴシック");
    font.Charset = plat::SHIFTJIS_CHARSET;
    QFont qfont = font.ToQFont();
    qfont.setPixelSize(13);
    return qfont;
}

}  // namespace

TfrmDebugInfo::TfrmDebugInfo(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmDebugInfo"));
    setWindowTitle(QStringLiteral("DebugInfo"));
    setGeometry(201, 117, 331, 485);
    QFont formFont = ListFont();
    formFont.setPixelSize(12);
    setFont(formFont);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    outer->addWidget(Panel1);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(0);
    TabControl = new QTabBar(Panel1);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    // The tab indices 0, 1 and 2 are what RowCount, RowText and RowOf switch on.
    for (const char* tab : {"プロセス", "画面", "変数"}) TabControl->addTab(plat::ToQ(plat::J(tab)));
    TabControl->setCurrentIndex(0);
    inner->addWidget(TabControl);
    // The model holds no rows. It exists only to give the header one labelled section.
    auto* model = new QStandardItemModel(0, 1, this);
    model->setHorizontalHeaderLabels({plat::ToQ(plat::J("プロパティ"))});
    HeaderControl = new QHeaderView(Qt::Horizontal, Panel1);
    HeaderControl->setObjectName(QStringLiteral("HeaderControl"));
    HeaderControl->setModel(model);
    HeaderControl->setSectionResizeMode(QHeaderView::Fixed);
    // The section is kValueColumn wide, the same x where lstDebugInfoDrawItem starts the value
    // text, so the header edge lines up with the values. Fixed mode keeps the two from being
    // pulled apart.
    HeaderControl->resizeSection(0, kValueColumn);
    HeaderControl->setStretchLastSection(false);
    inner->addWidget(HeaderControl);
    lstDebugInfo = new QListWidget(Panel1);
    lstDebugInfo->setObjectName(QStringLiteral("lstDebugInfo"));
    lstDebugInfo->setFont(ListFont());
    lstDebugInfo->setItemDelegate(new TRowDelegate(*this));
    lstDebugInfo->setUniformItemSizes(false);
    inner->addWidget(lstDebugInfo, 1);

    // Entry i of each array becomes ImageList[i], and row.Icon indexes it. RowOf uses 0 for a
    // plain stack line, 1 to 3 for book name, page name and command index, 5 and 4 for overlay
    // items and layers, and 6 and 7 for values and texts.
    const QColor colours[8] = {QColor(120, 120, 120), QColor(40, 90, 180), QColor(40, 140, 160), QColor(90, 90, 160),
                               QColor(60, 140, 60),   QColor(190, 110, 30), QColor(170, 50, 50), QColor(140, 60, 150)};
    const char letters[8] = {'K', 'B', 'P', '#', 'L', 'O', 'N', 'S'};
    for (size_t i = 0; i < ImageList.size(); ++i) ImageList[i] = Icon(colours[i], QLatin1Char(letters[i]));

    // Switching tab only rebuilds the list from lists already collected; nothing is read from the
    // engine again.
    connect(TabControl, &QTabBar::currentChanged, this, [this](int) { TabControlChange(); });
    FormCreate();
}

TfrmDebugInfo::~TfrmDebugInfo() { FormDestroy(); }

// Allocates the five lists and clears both control pointers. Calling it a second time would drop
// any lines collected so far.
void TfrmDebugInfo::FormCreate() {
    StackLines = std::make_unique<plat::TStringList>();
    LayerLines = std::make_unique<plat::TStringList>();
    OverlayLines = std::make_unique<plat::TStringList>();
    ValueLines = std::make_unique<plat::TStringList>();
    TextLines = std::make_unique<plat::TStringList>();
    AccessControl = nullptr;
    ScreenControl = nullptr;
}

// After this, StackLines is null, so RowCount returns 0 and UpdateInfo returns early.
void TfrmDebugInfo::FormDestroy() {
    StackLines.reset();
    LayerLines.reset();
    OverlayLines.reset();
    ValueLines.reset();
    TextLines.reset();
}

// Rebuilds every tab's data, not just the visible one, so a later tab switch shows the same
// moment's state. Nothing changes while either control is unset or after FormDestroy.
void TfrmDebugInfo::UpdateInfo() {
    if (!AccessControl || !ScreenControl || !StackLines) return;
    StackLines->Clear();
    AccessControl->DumpStack(*StackLines);
    LayerLines->Clear();
    OverlayLines->Clear();
    // Only window 0 is read. If it or its screen is missing, tab 1 ends up empty rather than
    // stale, because both of its lists were cleared above.
    if (const TZorbelWindow* window = ScreenControl->GetWindow(0); window && window->Screen) {
        // The walk goes from the top layer down through Below, so the top layer is listed first. A
        // hidden layer shows a fixed word in place of its file. For example, layer "bg" showing
        // "a.png" gives the line "bg=a.png".
        for (const TVekLayer* layer = window->Screen->GetTopLayer(); layer; layer = layer->Below)
            LayerLines->Add(layer->Name + "=" + (layer->Visible ? layer->FileName : plat::J("非表示")));
        for (const std::string& item : ScreenControl->DescribeOverlayItems()) OverlayLines->Add(item);
    }
    ValueLines->Clear();
    AccessControl->Variables->DumpValues(*ValueLines);
    // Both variable lists are sorted so a variable keeps its row from step to step. Values come
    // before texts in the tab.
    ValueLines->Sort();
    TextLines->Clear();
    AccessControl->Variables->DumpTexts(*TextLines);
    TextLines->Sort();
    RefillList();
}

// Each tab joins two lists: tab 0 is the stack and then the notes, tab 1 the overlay items and
// then the layers, tab 2 the values and then the texts. For example, 5 stack lines and 2 notes
// give 7 rows.
int TfrmDebugInfo::RowCount() const {
    if (!StackLines) return 0;
    switch (TabControl->currentIndex()) {
        case 0: return StackLines->Count() + NoteLines.Count();
        case 1: return OverlayLines->Count() + LayerLines->Count();
        case 2: return ValueLines->Count() + TextLines->Count();
        default: return 0;
    }
}

std::string TfrmDebugInfo::RowText(int index) const {
    if (index < 0 || index >= RowCount()) return {};
    const auto pick = [index](const plat::TStringList& first, const plat::TStringList& second) {
        return index < first.Count() ? first[index] : second[index - first.Count()];
    };
    switch (TabControl->currentIndex()) {
        case 0: return pick(*StackLines, NoteLines);
        case 1: return pick(*OverlayLines, *LayerLines);
        default: return pick(*ValueLines, *TextLines);
    }
}

// Rebuilds the items from scratch but keeps the selected row and the top visible row where they
// still exist. The top row is taken from the item at viewport point (1,1). Repainting is off
// during the rebuild so each addItem does not redraw.
void TfrmDebugInfo::RefillList() {
    const QModelIndex topIndex = lstDebugInfo->indexAt(QPoint(1, 1));
    const int top = topIndex.isValid() ? topIndex.row() : 0;
    const int selected = lstDebugInfo->currentRow();
    lstDebugInfo->setUpdatesEnabled(false);
    lstDebugInfo->clear();
    const int count = RowCount();
    for (int i = 0; i < count; ++i) lstDebugInfo->addItem(plat::ToQ(RowText(i)));
    // If the old selection is past the new end, the selection goes to row 0 and the old scroll
    // position is dropped. An empty list gets no selection.
    if (selected >= 0 && selected < count) {
        lstDebugInfo->setCurrentRow(selected);
        if (top < count) lstDebugInfo->scrollToItem(lstDebugInfo->item(top), QAbstractItemView::PositionAtTop);
    } else if (count > 0) {
        lstDebugInfo->setCurrentRow(0);
    }
    lstDebugInfo->setUpdatesEnabled(true);
}

void TfrmDebugInfo::TabControlChange() { RefillList(); }

// The "SaveCtrl=" prefix lands in the name column once RowOf splits the line. The oldest notes are
// dropped until at most kMaxNotes (8) remain. The list is rebuilt only when the process tab is
// showing; other tabs pick the note up on their next refill.
void TfrmDebugInfo::Report(const std::string& note) {
    NoteLines.Add("SaveCtrl=" + note);
    while (NoteLines.Count() > kMaxNotes) NoteLines.Delete(0);
    if (TabControl->currentIndex() == 0) RefillList();
}

// The text is split at its first '=', so "a=b=c" gives name "a" and value "b=c". Without any '=',
// the whole text is the value and the name stays empty.
TfrmDebugInfo::TRow TfrmDebugInfo::RowOf(int index) const {
    TRow row;
    const std::string text = RowText(index);
    const size_t equal = plat::FindChar(text, '=');
    if (equal != std::string::npos) {
        row.Name = text.substr(0, equal);
        row.Value = text.substr(equal + 1);
    } else {
        row.Value = text;
    }
    // Notes are the rows of tab 0 that come after the stack lines.
    const bool note = TabControl->currentIndex() == 0 && index >= StackLines->Count();
    // A note is read whole; any other value is cut where a character ends.
    if (!note) row.Value.resize(plat::SafeCut(row.Value, kValueBytes));
    // In tab 0, an empty name marks a blank separator row. Three names are compared after the
    // split against the header's constants; each gets its own icon and a fixed label in place of
    // the name. Every other stack row gets icon 0.
    switch (TabControl->currentIndex()) {
        case 0:
            if (row.Name.empty()) {
                row.Blank = true;
            } else if (row.Name == kStackBookName) {
                row.Icon = 1;
                row.Name = plat::J("ブック名");
            } else if (row.Name == kStackPageName) {
                row.Icon = 2;
                row.Name = plat::J("ページ名");
            } else if (row.Name == kStackCommandIndex) {
                row.Icon = 3;
                row.Name = plat::J("行番号");
            } else {
                row.Icon = 0;
            }
            break;
        case 1: row.Icon = index < OverlayLines->Count() ? 5 : 4; break;
        case 2: row.Icon = index < ValueLines->Count() ? 6 : 7; break;
        default: row.Blank = true; break;
    }
    return row;
}

// The height is the bounding box of the whole row text, '=' included, in the list font, but never
// less than 16.
int TfrmDebugInfo::lstDebugInfoMeasureItem(int index) const {
    const QFontMetrics metrics(lstDebugInfo->font());
    const QRect bounds = metrics.boundingRect(plat::ToQ(RowText(index)));
    return std::max(bounds.height(), kMinRowHeight);
}

// The background is filled first because the delegate never calls the base paint; a blank row
// stops after that. The icon sits at the left edge, the name runs from x 16 to 150 (134 px), and
// the value runs from 150 to the right edge, clamped to 0 px on narrow rows. Both texts are
// bottom-aligned.
void TfrmDebugInfo::lstDebugInfoDrawItem(QPainter& painter, int index, const QRect& rect) const {
    painter.fillRect(rect, lstDebugInfo->palette().base());
    const TRow row = RowOf(index);
    if (row.Blank) return;
    if (row.Icon >= 0) painter.drawPixmap(rect.left(), rect.top(), ImageList[static_cast<size_t>(row.Icon)]);
    painter.setFont(lstDebugInfo->font());
    painter.setPen(lstDebugInfo->palette().text().color());
    const QRect nameRect(rect.left() + kIconSide, rect.top(), kValueColumn - kIconSide, rect.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom, plat::ToQ(row.Name));
    const QRect valueRect(rect.left() + kValueColumn, rect.top(), std::max(rect.width() - kValueColumn, 0), rect.height());
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignBottom, plat::ToQ(row.Value));
}

}  // namespace player
