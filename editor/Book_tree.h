// The tree of the document's books and pages. Dragging a node starts a drag that only this
// tree accepts; where a dropped book or page lands is the main window's decision, so the tree
// never reorders its items by itself.
#ifndef EDITOR_BOOK_TREE_H
#define EDITOR_BOOK_TREE_H

#include <QTreeWidget>
#include <functional>

class QMimeData;

namespace editor {

class TBookTree : public QTreeWidget {
public:
    explicit TBookTree(QWidget* parent = nullptr);

    // The data a drag from this tree carries; a drop is accepted exactly when it carries it.
    QMimeData* DragData() const;
    bool IsOwnDrag(const QMimeData* data) const;

    // Runs at a drop from this tree, with the drop point in the viewport's coordinates.
    std::function<void(const QPoint& at)> OnDrop;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace editor

#endif
