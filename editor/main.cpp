// quillery [document]: the editor.
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <exception>
#include <filesystem>

#include "editor/Oqy3main.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program.h"

namespace {

// For the screenshot check: the window with its file menu opened below the menu bar.
void SaveSnapshot(editor::TfrmMain& form, const QString& file) {
    QImage picture = form.grab().toImage();
    QMenu* menu = form.findChild<QMenu*>(QStringLiteral("mnuFile"));
    const QRect title = form.menuBar()->actionGeometry(menu->menuAction());
    const QPoint at = form.menuBar()->mapTo(&form, title.bottomLeft());
    menu->popup(form.mapToGlobal(at));
    QCoreApplication::processEvents();
    QPainter painter(&picture);
    painter.drawPixmap(at, menu->grab());
    painter.end();
    menu->hide();
    picture.save(file);
}

}  // namespace

int main(int argc, char** argv) {
    plat::TGuardedApplication app(argc, argv, "Quillery 3");
    // The IPA fonts stand in for the Japanese system fonts.
    if (QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) {
        QFont font = app.font();
        font.setFamily(QStringLiteral("IPAPGothic"));
        app.setFont(font);
    }
    try {
        const std::filesystem::path document = argc > 1 && argv[1] ? std::filesystem::path(argv[1]) : std::filesystem::path();
        editor::TfrmMain form(document);
        // Abort to a version question of the document on the command line ends the program.
        if (plat::Terminated()) return 0;
        form.show();
        const QString snapshot = qEnvironmentVariable("ZORBEL_SNAPSHOT");
        if (!snapshot.isEmpty()) {
            QTimer::singleShot(500, &form, [&form, snapshot] {
                SaveSnapshot(form, snapshot);
                QCoreApplication::quit();
            });
        }
        return app.exec();
    } catch (const std::exception& e) {
        plat::ShowError(e);
        return 1;
    }
}
