// links: zeditor Qt6::Test
// Return on the boxes of an open, through the real boxes: the box that tells the user to stop
// loading stops, and the document open before stays as it was; the boxes that only warn go on.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "box_keys.h"
#include "editor/Oqy_ctrl.h"
#include "editor_testing.h"
#include "platform/testing/doubles.h"
#include "testutil.h"

namespace fs = std::filesystem;
using editor::TZorbelCtrl;

// The three files share one directory: a real PNG saved under the document extension, a document
// with no FileType line, and a typed document with CommandVersion 20, where the untyped file's 19
// draws no version warning.
TEST(OpenBoxes, ReturnStopsWhereTheBoxSaysStopAndGoesOnWhereItOnlyWarns) {
    testutil::TempDir dir;
    const fs::path picture = dir / "pic.zf3";
    // Saving PNG bytes at a .zf3 path gives a file whose header is not a document header, which is
    // the case that must stop loading.
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(picture.native()), "PNG"));
    edtest::WriteDocument(dir / "untyped.zf3", edtest::Document({"CommandVersion=19"}));
    edtest::WriteDocument(dir / "newer.zf3", edtest::Document({"FileType=QY3", "CommandVersion=20"}));
    const struct {
        const char* what;
        fs::path file;
        QString box;
        QMessageBox::StandardButton defaultButton;
        bool opened;
    } cases[] = {
        {"a picture named as a document", picture,
         QStringLiteral("ファイルのヘッダIDが違います。\n\n読み込みを中止してください。\n無理に読み込むと異常動作することがあります。"),
         QMessageBox::Abort, false},
        {"no file type", dir / "untyped.zf3",
         QStringLiteral("ファイルタイプが違います。\nこのファイルは正常に編集できないかもしれません"), QMessageBox::Ignore, true},
        {"a newer command version", dir / "newer.zf3",
         QStringLiteral("このファイルには現バージョンで編集できない\nコマンドが含まれている可能性があります\n"
                        "最新版のQuilleryを入手することをおすすめします"),
         QMessageBox::Ignore, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::MemorySettings settings;
        plat::FakePump pump;
        // The bytes are taken before opening, so the last check proves that Open only reads the
        // file, whether it stops or goes on.
        const std::string bytes = testutil::ReadFileBytes(c.file);
        TZorbelCtrl ctrl(dir.path());
        // New() sets the known earlier state, kNewFile, which the stopping case must leave
        // untouched.
        ctrl.New();
        bool opened = false;
        // PressOnBoxes runs the open and answers each box. closedByKey shows Return took the
        // default button: Abort refuses the file and Ignore loads it.
        const auto seen = testutil::PressOnBoxes([&] { opened = ctrl.Open(c.file); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.toStdString(), c.box.toStdString());
        EXPECT_EQ(seen[0].defaultButton, c.defaultButton);
        EXPECT_TRUE(seen[0].closedByKey);
        EXPECT_EQ(opened, c.opened);
        // Even the box that stops loading must not end the application.
        EXPECT_FALSE(pump.terminated);
        EXPECT_EQ(ctrl.FileName, c.opened ? c.file : fs::path(editor::kNewFile));
        EXPECT_EQ(testutil::ReadFileBytes(c.file), bytes);
    }
}
