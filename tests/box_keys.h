// A key pressed on each message box that a piece of code opens, as a user at the keyboard would
// answer it; what each box showed is kept. Links Qt6::Test.
#ifndef TESTS_BOX_KEYS_H
#define TESTS_BOX_KEYS_H

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <vector>

namespace testutil {

struct SeenBox {
    bool closedByKey = false;  // the key answered the box (else it was closed to let the test go on)
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString text;
};

// Runs open(); every message box it opens gets the key once it is on the screen.
inline std::vector<SeenBox> PressOnBoxes(const std::function<void()>& open, Qt::Key key = Qt::Key_Return) {
    std::vector<SeenBox> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        SeenBox shown;
        if (QAbstractButton* button = box->defaultButton()) shown.defaultButton = box->standardButton(button);
        shown.text = box->text();
        QTest::keyClick(box, key);
        shown.closedByKey = !box->isVisible();
        if (!shown.closedByKey) box->reject();
        seen.push_back(shown);
    });
    watch.start(0);
    open();
    return seen;
}

}  // namespace testutil

#endif
