// Driving the editor's main window the way an author does: clicks on tree nodes, list rows, tool
// buttons and menu items, keys, and drops in the tree, all as Qt events on the real widgets.
#ifndef TESTS_EDITOR_WINDOW_DRIVER_H
#define TESTS_EDITOR_WINDOW_DRIVER_H

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "editor/Book_tree.h"
#include "editor/Cmd_list.h"
#include "editor/Oqy3main.h"
#include "platform/cp932.h"
#include "platform/qtext.h"

namespace edtest {

// The tree as "book[page,page] book[...]", from the window's nodes.
// Shows the window and makes it the active one, so keys reach it on any platform.
inline void Activate(editor::TfrmMain& form) {
    form.resize(900, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // On an X server without a window manager the window asks for the focus itself.
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

inline std::string TreeText(const editor::TfrmMain& form) {
    std::string out;
    const QTreeWidgetItem* root = form.TreeView->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        const QTreeWidgetItem* book = root->child(i);
        if (!out.empty()) out += " ";
        out += book->text(0).toStdString() + "[";
        for (int j = 0; j < book->childCount(); ++j) out += (j ? "," : "") + book->child(j)->text(0).toStdString();
        out += "]";
    }
    return out;
}

// The node of a book (page empty) or page, by their UTF-8 names; null when absent.
inline QTreeWidgetItem* Node(editor::TfrmMain& form, const std::string& book, const std::string& page = {}) {
    return form.FindTreeNode(plat::FromUtf8(book), plat::FromUtf8(page));
}

inline void ClickNode(editor::TfrmMain& form, QTreeWidgetItem* node) {
    form.TreeView->expandAll();
    form.TreeView->scrollToItem(node);
    QTest::mouseClick(form.TreeView->viewport(), Qt::LeftButton, {}, form.TreeView->visualItemRect(node).center());
}

inline void ClickPage(editor::TfrmMain& form, const std::string& book, const std::string& page) {
    ClickNode(form, Node(form, book, page));
}

// A drop at the node (the root's empty space below the nodes when null) carrying what a drag
// from that tree carries, or foreign data.
inline void DropOn(editor::TfrmMain& form, QTreeWidgetItem* target, bool own = true) {
    QWidget* viewport = form.TreeView->viewport();
    const QPoint at = target ? form.TreeView->visualItemRect(target).center() : QPoint(4, viewport->height() - 2);
    std::unique_ptr<QMimeData> data(own ? form.TreeView->DragData() : new QMimeData);
    if (!own) data->setText(QStringLiteral("other"));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
}

inline QPoint RowPoint(const QListView* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}

inline void ClickRow(editor::TfrmMain& form, int row, Qt::KeyboardModifiers modifiers = {}) {
    form.lstCmdList->scrollTo(form.lstCmdList->model()->index(row, 0));
    QTest::mouseClick(form.lstCmdList->viewport(), Qt::LeftButton, modifiers, RowPoint(form.lstCmdList, row));
}

// A press on the command box's row of that type (the box enters on the press).
inline void ClickBox(editor::TfrmMain& form, int32_t type, Qt::MouseButton button = Qt::LeftButton) {
    int row = 0;
    while (row < editor::kCommandBoxRows && editor::CommandBoxRowToType(row) != type) ++row;
    QListWidget* box = form.lstCmdInput;
    const QPoint at = box->visualItemRect(box->item(row)).center();
    QTest::mouseMove(box->viewport(), at);
    QTest::mouseClick(box->viewport(), button, {}, at);
}

inline void ClickTool(editor::TfrmMain& form, QAction* action) {
    QWidget* button = form.ToolBar->widgetForAction(action);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Right click on the list, then a click on the pop-up menu's item.
inline void PopupCommand(QWidget* list, QMenu* menu, QAction* action, const QPoint& at) {
    QTest::mouseClick(list, Qt::RightButton, {}, at);
    // The pop-up opens on the press's context-menu event, which the offscreen platform sends too.
    if (!menu->isVisible()) menu->popup(list->mapToGlobal(at));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// The commands' one-line texts of the open page (UTF-8), through the list's controller.
inline std::vector<std::string> ListTexts(editor::TfrmMain& form) {
    std::vector<std::string> texts;
    for (int row = 0; row < form.lstCmdList->model()->rowCount(); ++row) {
        core::TZorbelCommand command;
        form.CommandCtrl->GetCommand(row, command);
        texts.push_back(plat::ToUtf8(form.CommandCtrl->CommandToText(command)));
    }
    return texts;
}

inline std::vector<std::string> PaletteTitles(const editor::TfrmMain& form) {
    std::vector<std::string> titles;
    for (int i = 0; i < form.lstCmdPalette->count(); ++i) titles.push_back(form.lstCmdPalette->item(i)->text().toStdString());
    return titles;
}

}  // namespace edtest

#endif
