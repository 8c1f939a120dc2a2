#include "editor/Book_tree.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace editor {

namespace {

constexpr char kDragFormat[] = "application/x-zorbel-tree-node";

}  // namespace

TBookTree::TBookTree(QWidget* parent) : QTreeWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

QMimeData* TBookTree::DragData() const {
    auto* data = new QMimeData;
    // The tree's own address: a drag from another tree, or another program, never matches.
    data->setData(QString::fromLatin1(kDragFormat), QByteArray::number(reinterpret_cast<quintptr>(this)));
    return data;
}

bool TBookTree::IsOwnDrag(const QMimeData* data) const {
    return data != nullptr && data->data(QString::fromLatin1(kDragFormat)) ==
                                  QByteArray::number(reinterpret_cast<quintptr>(this));
}

void TBookTree::startDrag(Qt::DropActions) {
    // Our own drag: the item view's would remove the dragged items after a move.
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    drag->exec(Qt::MoveAction);
}

void TBookTree::dragEnterEvent(QDragEnterEvent* event) {
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TBookTree::dragMoveEvent(QDragMoveEvent* event) {
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    QTreeWidget::dragMoveEvent(event);  // scrolls at the edges
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TBookTree::dropEvent(QDropEvent* event) {
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // What the item view's own drop would end: the drag's scrolling and state.
    stopAutoScroll();
    setState(NoState);
    // The tree is rebuilt inside; nothing here touches an item afterwards.
    if (OnDrop) OnDrop(event->position().toPoint());
}

}  // namespace editor
