// links: zeditor Qt6::Test
// The dialogs of @GraphicDraw, @LayerCtrl and @DynamicLayer: parameter lines into the controls
// and back out, the rules that enable and hide controls (clicked and typed), the area picker and
// the keypad they open, picture choice, help, Cancel, and a run through the dispatcher.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "editor/Cmd_dyna.h"
#include "editor/Cmd_grf.h"
#include "editor/Cmd_lay.h"
#include "editor/Cmd_pal.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Shared_forms.h"
#include "dialog_testing.h"
#include "editor_testing.h"
#include "platform/qtext.h"
#include "testutil.h"

namespace fs = std::filesystem;
using editor::frmScreenSet;
using editor::frmValueEdit;
using editor::TfrmCmdDynamicLayer;
using editor::TfrmCmdGraphicDraw;
using editor::TfrmCmdLayerCtrl;
using testutil::sj;

namespace {

// Warning text the tests expect when a picture is chosen or the graphic area picker is asked for
// on a document that has never been saved. NeverSavedDocumentRefusesPicturesAndTheGraphicPicker
// expects it five times, once for each refused button.
const char kSaveFirst[] = "この機能を使うためには\nファイルを一度セーブする必要があります";
// Warning text expected when the area picker button is pressed while a coordinate field holds
// something other than a plain number, such as a variable, a negative number, an empty field or a
// fraction. The picker then stays closed and the field keeps its text.
const char kCoordinates[] = "表示座標／範囲に変数が含まれている場合は設定できません";

// Passes each expected line through testutil::sj so expectations can be written readably. They
// then compare equal with the command's Params lines and with the sj-converted lines the tests
// feed in.
std::vector<std::string> Sj(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const std::string& line : utf8) out.push_back(sj(line));
    return out;
}

using dlgtest::Command;

// Both overloads return the text a user sees; for a combo box that is currentText, which for an
// editable combo is the typed text, not only a list entry.
std::string Text(const QComboBox* combo) { return combo->currentText().toStdString(); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// A press on a check box or radio button lands on its mark, on a push button in its middle.
void Click(QAbstractButton* button) {
    // QTest::mouseClick sends a real press and release, so handlers tied to clicks run as they
    // would for a user, which setChecked would not show. A disabled button ignores the click,
    // which the btnPosition check in the effect test relies on.
    const bool marked = qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr;
    const QPoint at = marked ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Runs fn on the modal window once its loop is running.
void WhenModal(std::function<void(QDialog&)> fn) {
    // singleShot(0) queues fn on the event loop. It must be called before the call that opens the
    // modal window; the modal's own loop then runs the queued callback once the window is up. It
    // runs once, for whichever modal window is active at that moment.
    QTimer::singleShot(0, [fn] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        fn(*dialog);
    });
}

// What the picker was given when it opened.
struct PickerSeen {
    // Every number starts at -1 and opened at false, so a field the picker callback never filled,
    // or a picker that never opened, stays visible in the checks.
    bool opened = false;
    editor::TZorbelCtrl* ctrl = nullptr;
    int windowIndex = -1, viewDrag = -1, pictureMode = -1, autoSize = -1, divideX = -1, divideY = -1;
    std::string fileName, message;
    int left = -1, top = -1, width = -1, height = -1, viewLeft = -1, viewTop = -1;
};

// Takes the picker's fields as its run starts, then leaves the given placement in it and
// closes it with its close box (reject), as an author who dragged and closed the window.
void ClosePickerWith(PickerSeen& seen, int left, int top, int width, int height, int viewLeft, int viewTop) {
    // seen is captured by reference, so the caller's PickerSeen must outlive the modal run; every
    // caller keeps it in the test's own scope. A modal window other than frmScreenSet is rejected
    // so the test goes on instead of waiting on it.
    WhenModal([&seen, left, top, width, height, viewLeft, viewTop](QDialog& dialog) {
        editor::TfrmScreenSet* picker = frmScreenSet;
        if (&dialog != picker) {
            ADD_FAILURE() << "the picker is not the modal window";
            dialog.reject();
            return;
        }
        // The snapshot is taken before the fields are overwritten below, so seen holds exactly
        // what the calling dialog handed to the picker.
        seen = {true,
                picker->ZorbelCtrl,
                picker->WindowIndex,
                picker->ViewDrag,
                picker->PictureMode,
                picker->AutoSize,
                picker->DivideX,
                picker->DivideY,
                picker->FileName,
                picker->Message,
                picker->AreaLeft,
                picker->AreaTop,
                picker->AreaWidth,
                picker->AreaHeight,
                picker->ViewLeft,
                picker->ViewTop};
        // The tests expect the calling dialog to read these six values back even though the picker
        // ends with reject. For example, GraphicDraw saves Area.Left=100 after
        // ClosePickerWith(seen, 100, ...).
        picker->AreaLeft = left;
        picker->AreaTop = top;
        picker->AreaWidth = width;
        picker->AreaHeight = height;
        picker->ViewLeft = viewLeft;
        picker->ViewTop = viewTop;
        picker->reject();
    });
}

// Writes a real PNG of the given size, filled with one color, because the picture-mode cases need
// an existing file in the work folder. A failing ASSERT_TRUE here returns only from this helper,
// not from the calling test.
void WritePicture(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Each test gets a fresh temp folder with a document at work/a.zf3. It has three layers, two of
// them named, and two books: the first with one page, the second with p1 and p2. These counts feed
// the checks of 3 layer entries, 2 book entries, and 1 or 2 page entries.
class PictureDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        edtest::WriteDocument(work, {edtest::kHeader0, edtest::kHeader1, "<Head=\"Zorbel\">", "FileType=QY3",
                                     "<Head End>", "<Head=\"LayerList\">", "LayerCount=3",
                                     "Layer.1.LayerName=テキストレイヤー", "Layer.2.LayerName=前景", "<Head End>",
                                     "<Book=\"スタートブック\">", "<Page=\"スタートページ\">", "<Page End>",
                                     "<Book End>", "<Book=\"ブック2\">", "<Page=\"p1\">", "<Page End>",
                                     "<Page=\"p2\">", "<Page End>", "<Book End>"});
        // ctrl.New() comes before Open. NeverSavedDocumentRefusesPicturesAndTheGraphicPicker calls
        // New() again to get a document that was never saved.
        ctrl.New();
        ASSERT_TRUE(ctrl.Open(work));
        // Fixes the layer order the tests rely on: Layer.2's name first, Layer.1's second, and a
        // third name that comes from no line of the document. GraphicDraw's default layer is that
        // third entry.
        ASSERT_EQ(ctrl.Layers->NameList.Lines(), Sj({"前景", "テキストレイヤー", "背景レイヤー"}));
        // Clears what was recorded while opening the document, so Warnings() and the box checks
        // see only what the test itself causes.
        services.dialogs.boxes.clear();
    }

    // Keeps only message boxes of Warning kind and returns the text each one showed, in the order
    // they appeared.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const auto& box : services.dialogs.boxes)
            if (box.what == "message" && box.kind == plat::MsgKind::Warning) out.push_back(box.shown.toStdString());
        return out;
    }

    // Members are initialized in declaration order, so dir exists before work and ctrl use it.
    // Moving dir below them would use it before it is built.
    edtest::Services services;
    testutil::TempDir dir;
    const std::string work = dir / "work/a.zf3";
    // Constructed with the fixture and never named by the tests, which reach the shared picker and
    // keypad through frmScreenSet and frmValueEdit.
    editor::TSharedForms forms;
    editor::TZorbelCtrl ctrl{fs::path(dir.path())};
};

// ---------------------------------------------------------------- @GraphicDraw

TEST_F(PictureDialogs, GraphicDrawWithoutLinesOpensWithDefaultsAndWritesAllThirteenKeys) {
    TfrmCmdGraphicDraw dialog;
    dialog.ZorbelCtrl = &ctrl;
    // A command with no parameter lines, so every control shows its default and SaveCommand has to
    // append all thirteen keys in its fixed order.
    core::TZorbelCommand command = Command(core::ctGraphicDraw, {});
    dialog.LoadCommand(command);
    EXPECT_EQ(Text(dialog.edtFileName), "");
    EXPECT_TRUE(dialog.chkScrnRefresh->isChecked());
    EXPECT_EQ(dialog.cmbEffect->currentIndex(), 0);
    EXPECT_EQ(Text(dialog.cmbEffect), "エフェクトを使用しない");
    // Eleven effect entries with index 0 meaning no effect. The effect area limit box is disabled
    // while index 0 is chosen, and it is enabled for a real effect, as the next test shows.
    EXPECT_EQ(dialog.cmbEffect->count(), 11);
    EXPECT_FALSE(dialog.chkEffectAreaLimit->isChecked());
    EXPECT_FALSE(dialog.chkEffectAreaLimit->isEnabled());
    // With no Layer line the layer combo picks the third list entry, while LayerCtrl's combo stays
    // at index -1 under the same conditions.
    EXPECT_EQ(Text(dialog.cmbSelectLayer), "背景レイヤー");
    EXPECT_EQ(dialog.cmbSelectLayer->count(), 3);
    EXPECT_FALSE(dialog.chkSetPosition->isChecked());
    EXPECT_FALSE(dialog.btnPosition->isEnabled());
    // Writes AutoSize=1 and zero for every area value when no line gave them.
    dialog.SaveCommand(command);
    EXPECT_EQ(command.Params.Lines(),
              Sj({"GraphicDraw.FileName=", "GraphicDraw.ScrnRefresh=1", "GraphicDraw.EffectType=None",
                  "GraphicDraw.EffectAreaLimit=0", "GraphicDraw.Layer=背景レイヤー", "GraphicDraw.Layer.Move=0",
                  "GraphicDraw.Area.Left=0", "GraphicDraw.Area.Top=0", "GraphicDraw.Area.Width=0",
                  "GraphicDraw.Area.Height=0", "GraphicDraw.Area.ViewLeft=0", "GraphicDraw.Area.ViewTop=0",
                  "GraphicDraw.AutoSize=1"}));
}

TEST_F(PictureDialogs, GraphicDrawLinesInAndOut) {
    // effect is the combo index expected right after LoadCommand, and out is the full line list
    // after SaveCommand.
    struct Case {
        const char* name;
        std::vector<std::string> in;
        int effect;
        std::vector<std::string> out;
    };
    // The eight keys written last, in their fixed order, when the input gave none of them; with()
    // appends them after a case's head lines.
    const std::vector<std::string> tail = {"GraphicDraw.Layer.Move=0", "GraphicDraw.Area.Left=0", "GraphicDraw.Area.Top=0",
                                           "GraphicDraw.Area.Width=0", "GraphicDraw.Area.Height=0",
                                           "GraphicDraw.Area.ViewLeft=0", "GraphicDraw.Area.ViewTop=0",
                                           "GraphicDraw.AutoSize=1"};
    auto with = [&tail](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Across these cases, keys are matched whatever their letter case and rewritten in canonical
    // case at their old position ("graphicdraw.filename"). Effect words must match exactly, so
    // "fadein" loads as index 0 and is written as None. Missing keys are appended in fixed order,
    // and unknown lines such as keep=x and Transparent stay where they were.
    const Case cases[] = {
        {"effect in another letter case", {"GraphicDraw.EffectType=fadein"}, 0,
         with({"GraphicDraw.EffectType=None", "GraphicDraw.FileName=", "GraphicDraw.ScrnRefresh=1",
               "GraphicDraw.EffectAreaLimit=0", "GraphicDraw.Layer=背景レイヤー"})},
        {"an effect the player does not play", {"GraphicDraw.EffectType=ZoomDown"}, 8,
         with({"GraphicDraw.EffectType=ZoomDown", "GraphicDraw.FileName=", "GraphicDraw.ScrnRefresh=1",
               "GraphicDraw.EffectAreaLimit=0", "GraphicDraw.Layer=背景レイヤー"})},
        {"a layer that no longer exists", {"GraphicDraw.Layer=消えたレイヤー"}, 0,
         with({"GraphicDraw.Layer=", "GraphicDraw.FileName=", "GraphicDraw.ScrnRefresh=1", "GraphicDraw.EffectType=None",
               "GraphicDraw.EffectAreaLimit=0"})},
        {"a layer that exists, moved",
         {"GraphicDraw.Layer=テキストレイヤー", "GraphicDraw.Layer.Move=1"}, 0,
         {"GraphicDraw.Layer=テキストレイヤー", "GraphicDraw.Layer.Move=1", "GraphicDraw.FileName=",
          "GraphicDraw.ScrnRefresh=1", "GraphicDraw.EffectType=None", "GraphicDraw.EffectAreaLimit=0",
          "GraphicDraw.Area.Left=0", "GraphicDraw.Area.Top=0", "GraphicDraw.Area.Width=0", "GraphicDraw.Area.Height=0",
          "GraphicDraw.Area.ViewLeft=0", "GraphicDraw.Area.ViewTop=0", "GraphicDraw.AutoSize=1"}},
        {"everything set, keys in place, others kept",
         {"keep=x", "graphicdraw.filename=bg.png", "GraphicDraw.AutoSize=0", "GraphicDraw.Area.ViewTop=6",
          "GraphicDraw.ScrnRefresh=0", "GraphicDraw.EffectType=Square", "GraphicDraw.EffectAreaLimit=1",
          "GraphicDraw.Layer=前景", "GraphicDraw.Layer.Move=1", "GraphicDraw.Area.Left=1", "GraphicDraw.Area.Top=2",
          "GraphicDraw.Area.Width=3", "GraphicDraw.Area.Height=4", "GraphicDraw.Area.ViewLeft=5",
          "GraphicDraw.Transparent=1"},
         10,
         {"keep=x", "GraphicDraw.FileName=bg.png", "GraphicDraw.AutoSize=0", "GraphicDraw.Area.ViewTop=6",
          "GraphicDraw.ScrnRefresh=0", "GraphicDraw.EffectType=Square", "GraphicDraw.EffectAreaLimit=1",
          "GraphicDraw.Layer=前景", "GraphicDraw.Layer.Move=1", "GraphicDraw.Area.Left=1", "GraphicDraw.Area.Top=2",
          "GraphicDraw.Area.Width=3", "GraphicDraw.Area.Height=4", "GraphicDraw.Area.ViewLeft=5",
          "GraphicDraw.Transparent=1"}},
    };
    // A fresh dialog for each case, so no control state carries over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmCmdGraphicDraw dialog;
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctGraphicDraw, c.in);
        dialog.LoadCommand(command);
        // "ZoomDown" loads as index 8 and "Square" as index 10, the last of the eleven entries.
        EXPECT_EQ(dialog.cmbEffect->currentIndex(), c.effect);
        dialog.SaveCommand(command);
        EXPECT_EQ(command.Params.Lines(), Sj(c.out));
    }
}

TEST_F(PictureDialogs, GraphicDrawClicksEnableEffectAreaLimitAndPosition) {
    TfrmCmdGraphicDraw dialog;
    dialog.ZorbelCtrl = &ctrl;
    // Fadein is a real effect, so after load both the effect combo and the area limit box are
    // enabled.
    dialog.LoadCommand(Command(core::ctGraphicDraw, {"GraphicDraw.EffectType=Fadein"}));
    dialog.show();
    EXPECT_TRUE(dialog.cmbEffect->isEnabled());
    EXPECT_TRUE(dialog.chkEffectAreaLimit->isEnabled());
    // Clearing screen refresh disables both the effect combo and the area limit box; setting it
    // again restores them.
    Click(dialog.chkScrnRefresh);
    EXPECT_FALSE(dialog.chkScrnRefresh->isChecked());
    EXPECT_FALSE(dialog.cmbEffect->isEnabled());
    EXPECT_FALSE(dialog.chkEffectAreaLimit->isEnabled());
    Click(dialog.chkScrnRefresh);
    EXPECT_TRUE(dialog.chkEffectAreaLimit->isEnabled());
    // Back to "エフェクトを使用しない" by the keyboard.
    dialog.cmbEffect->setFocus();
    // Fadein sits at index 1, so one Key_Up reaches index 0, which disables the area limit box
    // again.
    QTest::keyClick(dialog.cmbEffect, Qt::Key_Up);
    EXPECT_EQ(dialog.cmbEffect->currentIndex(), 0);
    EXPECT_FALSE(dialog.chkEffectAreaLimit->isEnabled());
    Click(dialog.btnPosition);  // disabled: nothing opens
    // The disabled position button opened nothing, so no box was recorded.
    EXPECT_TRUE(services.dialogs.boxes.empty());
    // The position button follows the set-position box on every click, in both directions.
    Click(dialog.chkSetPosition);
    EXPECT_TRUE(dialog.btnPosition->isEnabled());
    Click(dialog.chkSetPosition);
    EXPECT_FALSE(dialog.btnPosition->isEnabled());
}

TEST_F(PictureDialogs, GraphicDrawPositionRunsThePickerAndKeepsWhatWasDragged) {
    // The picture exists in the work folder and the document was opened from a file, so the picker
    // runs in picture mode without the saved-document warning.
    WritePicture(dir / "work/bg.png", 80, 60);
    TfrmCmdGraphicDraw dialog;
    dialog.ZorbelCtrl = &ctrl;
    // Layer.Move=1 loads the set-position box as checked, which enables btnPosition for the click
    // below.
    core::TZorbelCommand command =
        Command(core::ctGraphicDraw, {"GraphicDraw.FileName=bg.png", "GraphicDraw.Layer.Move=1", "GraphicDraw.Area.Left=5",
                                      "GraphicDraw.Area.Top=6", "GraphicDraw.Area.Width=70", "GraphicDraw.Area.Height=50",
                                      "GraphicDraw.Area.ViewLeft=3", "GraphicDraw.Area.ViewTop=4",
                                      "GraphicDraw.AutoSize=0"});
    dialog.LoadCommand(command);
    dialog.show();
    // Stale values left in the shared picker; the checks at seen.windowIndex and seen.viewDrag
    // show the dialog resets both to 0 before opening it.
    frmScreenSet->ViewDrag = 1;
    frmScreenSet->WindowIndex = 2;
    PickerSeen seen;
    ClosePickerWith(seen, 100, 120, 40, 30, 0, 0);
    Click(dialog.btnPosition);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.ctrl, &ctrl);
    EXPECT_EQ(seen.windowIndex, 0);
    EXPECT_EQ(seen.viewDrag, 0);
    // Picture mode 1 with the file name, AutoSize passed on as the line's 0, a single cell (1 by
    // 1), and the area straight from the Area lines.
    EXPECT_EQ(seen.pictureMode, 1);
    EXPECT_EQ(seen.fileName, "bg.png");
    EXPECT_EQ(seen.autoSize, 0);
    EXPECT_EQ(seen.divideX, 1);
    EXPECT_EQ(seen.divideY, 1);
    EXPECT_EQ(seen.left, 5);
    EXPECT_EQ(seen.top, 6);
    EXPECT_EQ(seen.width, 70);
    EXPECT_EQ(seen.height, 50);
    // The saved area is what the picker was left with, 100, 120, 40 and 30 with view 0 and 0, not
    // the loaded 5, 6, 70 and 50. AutoSize stays "0".
    dialog.SaveCommand(command);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.Left", -1), 100);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.Top", -1), 120);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.Width", -1), 40);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.Height", -1), 30);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.ViewLeft", -1), 0);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.ViewTop", -1), 0);
    EXPECT_EQ(command.ReadString("GraphicDraw.AutoSize", ""), "0");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(PictureDialogs, NeverSavedDocumentRefusesPicturesAndTheGraphicPicker) {
    // New() leaves a document with no file behind it, which every picture button below refuses.
    ctrl.New();
    TfrmCmdGraphicDraw graphic;
    graphic.ZorbelCtrl = &ctrl;
    graphic.LoadCommand(Command(core::ctGraphicDraw, {"GraphicDraw.FileName=old.png", "GraphicDraw.Layer.Move=1"}));
    graphic.show();
    Click(graphic.btnFileNameSet);
    Click(graphic.btnPosition);
    TfrmCmdLayerCtrl layer;
    layer.ZorbelCtrl = &ctrl;
    layer.LoadCommand(Command(core::ctLayerCtrl, {"Layer.Image.Change=1", "Layer.Image.FileName=old.png"}));
    layer.show();
    Click(layer.btnFileNameSet);
    TfrmCmdDynamicLayer dynamic;
    dynamic.ZorbelCtrl = &ctrl;
    dynamic.LoadCommand(Command(core::ctDynamicLayer, {"DynamicLayer.Type=Image", "DynamicLayer.Image.FileName=old.png"}));
    dynamic.show();
    // Each button's tab is made current before its click, as a user would have to do.
    dynamic.PageControl->setCurrentWidget(dynamic.tabImage);
    Click(dynamic.btnImageFileSet);
    dynamic.PageControl->setCurrentWidget(dynamic.tabBasic);
    Click(dynamic.btnAreaSet);
    // Five warnings, one each: GraphicDraw's picture and picker, LayerCtrl's picture, and
    // DynamicLayer's picture and area picker, the latter on an Image type with a file.
    EXPECT_EQ(Warnings(), std::vector<std::string>(5, kSaveFirst));
    // Changed is 0 because the picker never ran in this test; a picker run sets it to 1, as
    // OkAfterThePickerAddsItsPictureToTheBackground shows.
    EXPECT_EQ(frmScreenSet->Changed, 0);  // the picker never ran
    EXPECT_EQ(Text(graphic.edtFileName), "old.png");
    EXPECT_EQ(Text(layer.edtFileName), "old.png");
    EXPECT_EQ(Text(dynamic.edtImageFile), "old.png");
    // No box with what "open" was recorded, so no file chooser was shown for any refused button.
    for (const auto& box : services.dialogs.boxes) EXPECT_NE(box.what, "open");
}

TEST_F(PictureDialogs, PictureChoiceImportsIntoTheWork) {
    // Source files outside the work folder; their content is three bytes, enough to check that a
    // copy was made.
    testutil::WriteFileBytes(dir / "elsewhere/pic.png", "png");
    testutil::WriteFileBytes(dir / "elsewhere/face.png", "png");
    TfrmCmdGraphicDraw graphic;
    graphic.ZorbelCtrl = &ctrl;
    graphic.LoadCommand(Command(core::ctGraphicDraw, {}));
    graphic.show();
    // Queue gives the fake chooser its answer before the click that opens it. A file chosen
    // elsewhere is copied into the work folder and the field gets only its bare name.
    services.dialogs.Queue(plat::mrOk, dir / "elsewhere/pic.png");
    Click(graphic.btnFileNameSet);
    EXPECT_EQ(Text(graphic.edtFileName), "pic.png");
    EXPECT_EQ(testutil::ReadFileBytes(dir / "work/pic.png"), "png");
    ASSERT_FALSE(services.dialogs.proposed.empty());
    // The chooser was offered the work folder as its starting folder.
    EXPECT_EQ(services.dialogs.proposed.back(), fs::path(dir / "work"));
    // A cancelled chooser leaves the field as it was.
    services.dialogs.Queue(plat::mrCancel);
    Click(graphic.btnFileNameSet);
    EXPECT_EQ(Text(graphic.edtFileName), "pic.png");

    // The layer's picture: a missing file brings nothing; a name typed without ".png" finds it.
    TfrmCmdLayerCtrl layer;
    layer.ZorbelCtrl = &ctrl;
    layer.LoadCommand(Command(core::ctLayerCtrl, {"Layer.Image.Change=1", "Layer.Image.FileName=old.png"}));
    layer.show();
    // A chosen path that does not exist leaves the field at old.png and copies nothing.
    services.dialogs.Queue(plat::mrOk, dir / "elsewhere/missing.png");
    Click(layer.btnFileNameSet);
    EXPECT_EQ(Text(layer.edtFileName), "old.png");
    EXPECT_FALSE(fs::exists(dir / "work/missing.png"));
    // "face" has no extension; the dialog finds elsewhere/face.png, copies it, and writes
    // "face.png".
    services.dialogs.Queue(plat::mrOk, dir / "elsewhere/face");
    Click(layer.btnFileNameSet);
    EXPECT_EQ(Text(layer.edtFileName), "face.png");
    EXPECT_TRUE(fs::exists(dir / "work/face.png"));

    TfrmCmdDynamicLayer dynamic;
    dynamic.ZorbelCtrl = &ctrl;
    dynamic.LoadCommand(Command(core::ctDynamicLayer, {"DynamicLayer.Type=Image"}));
    dynamic.show();
    dynamic.PageControl->setCurrentWidget(dynamic.tabImage);
    // A file already inside the work folder is only named in the field. No warnings appear across
    // all four choices.
    services.dialogs.Queue(plat::mrOk, dir / "work/pic.png");  // already in the work: not copied again
    Click(dynamic.btnImageFileSet);
    EXPECT_EQ(Text(dynamic.edtImageFile), "pic.png");
    EXPECT_TRUE(Warnings().empty());
}

// ---------------------------------------------------------------- @LayerCtrl

TEST_F(PictureDialogs, LayerCtrlWithoutLinesOpensWithEverythingOff) {
    TfrmCmdLayerCtrl dialog;
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command = Command(core::ctLayerCtrl, {});
    dialog.LoadCommand(command);
    // No Layer.Name line leaves the layer combo with nothing chosen (-1), so the saved Layer.Name
    // is empty.
    EXPECT_EQ(dialog.cmbSelectLayer->currentIndex(), -1);
    EXPECT_EQ(dialog.cmbSelectLayer->count(), 3);
    EXPECT_TRUE(dialog.chkScrnRefresh->isChecked());
    for (QCheckBox* box : {dialog.chkViewMode, dialog.chkImageChange, dialog.chkLayerPos, dialog.chkLayerSize,
                           dialog.chkViewPos})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(dialog.rbViewMode_Show->isChecked());
    // Every control behind a change box starts disabled because all five change boxes are off.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.rbViewMode_Show, dialog.rbViewMode_Hide, dialog.edtFileName,
                                                       dialog.btnFileNameSet, dialog.cmbLayerPos_Left,
                                                       dialog.cmbLayerPos_Top, dialog.cmbLayerSize_Width,
                                                       dialog.cmbLayerSize_Height, dialog.cmbViewPos_Left,
                                                       dialog.cmbViewPos_Top})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The area picker button, the layer combo and screen refresh stay enabled whatever the change
    // boxes say.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.btnAreaSet, dialog.cmbSelectLayer, dialog.chkScrnRefresh})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The casts give the braced list one element type, which range-for over an initializer list
    // requires. Empty coordinates show as "0".
    for (QComboBox* c : {static_cast<QComboBox*>(dialog.cmbLayerPos_Left), static_cast<QComboBox*>(dialog.cmbViewPos_Top),
                         static_cast<QComboBox*>(dialog.cmbLayerSize_Width)})
        EXPECT_EQ(Text(c), "0");
    dialog.SaveCommand(command);
    // Fifteen keys in fixed order, Visible.Show=1 because the Show radio is the default.
    EXPECT_EQ(command.Params.Lines(),
              Sj({"Layer.Name=", "Layer.ScrnRefresh=1", "Layer.Visible.Change=0", "Layer.Visible.Show=1",
                  "Layer.Image.Change=0", "Layer.Image.FileName=", "Layer.Pos.Change=0", "Layer.Pos.Left=0",
                  "Layer.Pos.Top=0", "Layer.Size.Change=0", "Layer.Size.Width=0", "Layer.Size.Height=0",
                  "Layer.ViewPos.Change=0", "Layer.ViewPos.Left=0", "Layer.ViewPos.Top=0"}));
}

TEST_F(PictureDialogs, LayerCtrlLinesInAndOut) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    // Values are written back exactly as typed: a variable, a negative number, an empty field and
    // text all pass through, so LayerCtrl checks numbers only when the picker is opened.
    const Case cases[] = {
        {"all set, variables kept as typed",
         {"Layer.Name=前景", "Layer.ScrnRefresh=0", "Layer.Visible.Change=1", "Layer.Visible.Show=0",
          "Layer.Image.Change=1", "Layer.Image.FileName=Clear", "Layer.Pos.Change=1", "Layer.Pos.Left=%x%",
          "Layer.Pos.Top=-4", "Layer.Size.Change=1", "Layer.Size.Width=", "Layer.Size.Height=abc",
          "Layer.ViewPos.Change=1", "Layer.ViewPos.Left=7", "Layer.ViewPos.Top=8"},
         {"Layer.Name=前景", "Layer.ScrnRefresh=0", "Layer.Visible.Change=1", "Layer.Visible.Show=0",
          "Layer.Image.Change=1", "Layer.Image.FileName=Clear", "Layer.Pos.Change=1", "Layer.Pos.Left=%x%",
          "Layer.Pos.Top=-4", "Layer.Size.Change=1", "Layer.Size.Width=", "Layer.Size.Height=abc",
          "Layer.ViewPos.Change=1", "Layer.ViewPos.Left=7", "Layer.ViewPos.Top=8"}},
        {"a layer that no longer exists, other lines kept",
         {"Layer.ViewPos.Top=9", "Layer.Name=消えた", "other=1"},
         {"Layer.ViewPos.Top=9", "Layer.Name=", "other=1", "Layer.ScrnRefresh=1", "Layer.Visible.Change=0",
          "Layer.Visible.Show=1", "Layer.Image.Change=0", "Layer.Image.FileName=", "Layer.Pos.Change=0",
          "Layer.Pos.Left=0", "Layer.Pos.Top=0", "Layer.Size.Change=0", "Layer.Size.Width=0", "Layer.Size.Height=0",
          "Layer.ViewPos.Change=0", "Layer.ViewPos.Left=0"}},
    };
    // Load and save only, with no clicks between them, so the output shows how each key is parsed
    // and written back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmCmdLayerCtrl dialog;
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctLayerCtrl, c.in);
        dialog.LoadCommand(command);
        dialog.SaveCommand(command);
        EXPECT_EQ(command.Params.Lines(), Sj(c.out));
    }
}

TEST_F(PictureDialogs, LayerCtrlChangeBoxesEnableTheirControls) {
    TfrmCmdLayerCtrl dialog;
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctLayerCtrl, {}));
    dialog.show();
    // page is the tab holding the box, made current before each click as a user would need to.
    struct Group {
        QCheckBox* box;
        std::vector<QWidget*> controls;
        QWidget* page;
    };
    const Group groups[] = {
        {dialog.chkViewMode, {dialog.rbViewMode_Show, dialog.rbViewMode_Hide}, dialog.tabLayerView},
        {dialog.chkImageChange, {dialog.edtFileName, dialog.btnFileNameSet}, dialog.tabLayerView},
        {dialog.chkLayerPos, {dialog.cmbLayerPos_Left, dialog.cmbLayerPos_Top}, dialog.tabLayerPos},
        {dialog.chkLayerSize, {dialog.cmbLayerSize_Width, dialog.cmbLayerSize_Height}, dialog.tabLayerPos},
        {dialog.chkViewPos, {dialog.cmbViewPos_Left, dialog.cmbViewPos_Top}, dialog.tabLayerPos},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.box->objectName().toStdString());
        // Each box enables exactly its two controls when checked and disables them again when
        // unchecked.
        dialog.PageControl->setCurrentWidget(g.page);
        Click(g.box);
        for (QWidget* w : g.controls) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        // The other groups stay as they were: only this box's controls changed.
        Click(g.box);
        for (QWidget* w : g.controls) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    // Hide is chosen by a click once the box is on.
    dialog.PageControl->setCurrentWidget(dialog.tabLayerView);
    // Turning the visibility box on first enables the Hide radio so its click can take effect.
    Click(dialog.chkViewMode);
    Click(dialog.rbViewMode_Hide);
    // A default-constructed command: SaveCommand writes all its keys into it, so ReadString finds
    // them without any loaded lines.
    core::TZorbelCommand command;
    dialog.SaveCommand(command);
    EXPECT_EQ(command.ReadString("Layer.Visible.Change", ""), "1");
    EXPECT_EQ(command.ReadString("Layer.Visible.Show", ""), "0");
}

TEST_F(PictureDialogs, LayerCtrlPickerRefusesCoordinatesThatAreNoPlainNumbers) {
    // Five values that are not plain numbers; "-1" counts as one, so only unsigned integers let
    // the picker open.
    const char* const bad[] = {"%x%", "-1", "abc", "", "1.5"};
    const char* const fields[] = {"Layer.Pos.Left", "Layer.Size.Height", "Layer.ViewPos.Top"};
    // Three fields times five values gives fifteen runs. Size.Height and ViewPos.Top are checked
    // with only Pos.Change on, so the check covers a field whatever its change box says.
    for (const char* field : fields) {
        for (const char* value : bad) {
            SCOPED_TRACE(std::string(field) + "=" + value);
            // Cleared on each run, so every run expects exactly one warning.
            services.dialogs.boxes.clear();
            TfrmCmdLayerCtrl dialog;
            dialog.ZorbelCtrl = &ctrl;
            core::TZorbelCommand command =
                Command(core::ctLayerCtrl, {"Layer.Pos.Change=1", std::string(field) + "=" + value});
            dialog.LoadCommand(command);
            dialog.show();
            dialog.PageControl->setCurrentWidget(dialog.tabLayerPos);
            Click(dialog.btnAreaSet);
            EXPECT_EQ(Warnings(), std::vector<std::string>{kCoordinates});
            EXPECT_EQ(frmScreenSet->Changed, 0);
            dialog.SaveCommand(command);
            // The refused value is still saved as typed.
            EXPECT_EQ(command.ReadString(field, "<none>"), value);
        }
    }
}

TEST_F(PictureDialogs, LayerCtrlPickerWithoutAPictureShowsTextModeAndNoViewOffset) {
    TfrmCmdLayerCtrl dialog;
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command =
        Command(core::ctLayerCtrl, {"Layer.Pos.Left=10", "Layer.Pos.Top=20", "Layer.Size.Width=30",
                                    "Layer.Size.Height=40", "Layer.ViewPos.Left=7", "Layer.ViewPos.Top=8"});
    dialog.LoadCommand(command);
    dialog.show();
    dialog.PageControl->setCurrentWidget(dialog.tabLayerPos);
    // A stale message in the shared picker; the dialog clears it to "" before opening when there
    // is no picture.
    frmScreenSet->Message = "stale";
    PickerSeen seen;
    ClosePickerWith(seen, 110, 120, 130, 140, 0, 0);
    Click(dialog.btnAreaSet);
    ASSERT_TRUE(seen.opened);
    // Without a picture, mode 2 with AutoSize 0. The view offset is not handed over (0 and 0,
    // though the lines give 7 and 8), and the returned placement fills the four area combos while
    // view is set back to 0.
    EXPECT_EQ(seen.pictureMode, 2);
    EXPECT_EQ(seen.message, "");
    EXPECT_EQ(seen.autoSize, 0);
    EXPECT_EQ(seen.windowIndex, 0);
    EXPECT_EQ(seen.viewDrag, 0);
    EXPECT_EQ(seen.left, 10);
    EXPECT_EQ(seen.top, 20);
    EXPECT_EQ(seen.width, 30);
    EXPECT_EQ(seen.height, 40);
    EXPECT_EQ(seen.viewLeft, 0);
    EXPECT_EQ(seen.viewTop, 0);
    EXPECT_EQ(Text(dialog.cmbLayerPos_Left), "110");
    EXPECT_EQ(Text(dialog.cmbLayerPos_Top), "120");
    EXPECT_EQ(Text(dialog.cmbLayerSize_Width), "130");
    EXPECT_EQ(Text(dialog.cmbLayerSize_Height), "140");
    EXPECT_EQ(Text(dialog.cmbViewPos_Left), "0");
    EXPECT_EQ(Text(dialog.cmbViewPos_Top), "0");
    EXPECT_TRUE(Warnings().empty());

    // With a picture: picture mode, one cell, the view offset handed over; no saved-document check.
    WritePicture(dir / "work/layer.png", 64, 48);
    dialog.PageControl->setCurrentWidget(dialog.tabLayerView);
    Click(dialog.chkImageChange);
    dialog.edtFileName->setText(QStringLiteral("layer.png"));
    // SetTextOf puts text in the view combos directly; these values now reach the picker as 3 and
    // 2.
    editor::SetTextOf(dialog.cmbViewPos_Left, "3");
    editor::SetTextOf(dialog.cmbViewPos_Top, "2");
    dialog.PageControl->setCurrentWidget(dialog.tabLayerPos);
    // seen is reused; ClosePickerWith overwrites all its fields when the picker opens.
    ClosePickerWith(seen, 1, 2, 3, 4, 5, 6);
    Click(dialog.btnAreaSet);
    EXPECT_EQ(seen.pictureMode, 1);
    EXPECT_EQ(seen.fileName, "layer.png");
    // LayerCtrl always hands AutoSize 1 in picture mode, and the returned view offset 5 and 6 goes
    // back into the view combos.
    EXPECT_EQ(seen.autoSize, 1);
    EXPECT_EQ(seen.divideX, 1);
    EXPECT_EQ(seen.divideY, 1);
    EXPECT_EQ(seen.viewLeft, 3);
    EXPECT_EQ(seen.viewTop, 2);
    EXPECT_EQ(Text(dialog.cmbViewPos_Left), "5");
    EXPECT_EQ(Text(dialog.cmbViewPos_Top), "6");
}

// ---------------------------------------------------------------- @DynamicLayer

TEST_F(PictureDialogs, DynamicLayerWithoutLinesOpensAsNothingShownAndWritesEveryKey) {
    TfrmCmdDynamicLayer dialog;
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command = Command(core::ctDynamicLayer, {});
    dialog.LoadCommand(command);
    // Type index 0 is Transparent, so the Image, division and Text tabs are all hidden.
    EXPECT_EQ(dialog.cmbLayerType->currentIndex(), 0);
    EXPECT_FALSE(dialog.chkAnimeCount->isChecked());
    EXPECT_EQ(Text(dialog.cmbAnimeCount), "1");
    EXPECT_TRUE(dialog.rbAnimeRepeat->isChecked());
    // The countdown radio is hidden unless Timer was loaded, as DynamicLayerLoadShowsTimerAndBooks
    // shows.
    EXPECT_TRUE(dialog.rbAnimeTimer->isHidden());
    EXPECT_FALSE(dialog.chkImageDivide->isChecked());
    EXPECT_EQ(dialog.cmbDivideCount->currentIndex(), 0);
    for (auto* row : {&dialog.rbImageIndex_Disable, &dialog.rbImageIndex_Idle, &dialog.rbImageIndex_Select})
        EXPECT_TRUE((*row)[1]->isChecked());  // a missing index reads as 1
    EXPECT_EQ(dialog.memText->toPlainText().toStdString(), "");
    // Two books offered with none chosen, so the page list stays empty until a book is picked.
    EXPECT_EQ(dialog.cmbBookName->count(), 2);
    EXPECT_EQ(dialog.cmbBookName->currentIndex(), -1);
    EXPECT_EQ(dialog.cmbPageName->count(), 0);
    EXPECT_EQ(dialog.cmbCall->currentIndex(), 0);
    EXPECT_TRUE(dialog.chkCursorChange->isChecked());
    EXPECT_FALSE(dialog.chkClickableClear->isChecked());
    EXPECT_EQ(Text(dialog.cmbAttrID), "0");
    EXPECT_EQ(dialog.cmbActiveMode->currentIndex(), 0);
    EXPECT_FALSE(dialog.PageControl->isTabVisible(dialog.PageControl->indexOf(dialog.tabImage)));
    EXPECT_FALSE(dialog.PageControl->isTabVisible(dialog.PageControl->indexOf(dialog.tabImageDiv)));
    EXPECT_FALSE(dialog.PageControl->isTabVisible(dialog.PageControl->indexOf(dialog.tabText)));
    // Twenty-two keys. The index radios at [1] are checked, yet 0 is written: with division off
    // the count is 1, and an index not below the count is written as 0.
    dialog.SaveCommand(command);
    EXPECT_EQ(command.Params.Lines(),
              Sj({"DynamicLayer.Type=Transparent", "DynamicLayer.Area.Left=0", "DynamicLayer.Area.Top=0",
                  "DynamicLayer.Area.Width=0", "DynamicLayer.Area.Height=0", "DynamicLayer.Image.FileName=",
                  "DynamicLayer.Image.AnimeType=None", "DynamicLayer.Image.AnimeCount=1",
                  "DynamicLayer.Image.DivideCount=1", "DynamicLayer.ImageIndex.Disable=0",
                  "DynamicLayer.ImageIndex.Enable=0", "DynamicLayer.ImageIndex.Active=0", "DynamicLayer.Text.Text=",
                  "DynamicLayer.Clickable.Mode=None", "DynamicLayer.Clickable.BookName=",
                  "DynamicLayer.Clickable.PageName=", "DynamicLayer.Clickable.Move=Move",
                  "DynamicLayer.Clickable.Cursor=1", "DynamicLayer.Clickable.Clear=0", "DynamicLayer.AttrID=0",
                  "DynamicLayer.ActiveMode=Auto", "DynamicLayer.Clickable.KeepExecuteMode=0"}));
}

TEST_F(PictureDialogs, DynamicLayerLinesInAndOut) {
    // expected lists only the lines to check. Their order in the written command does not matter,
    // because each is read back by key.
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::vector<std::string> expected;  // these lines of the written command, in this order
    };
    // Type and animation words must match exactly: "image" loads as Transparent and "once" as
    // Repeat. Repeat with one frame is written as None, and a count that is not a number reads as
    // 1, which also gives None.
    const Case cases[] = {
        {"repeat with one frame is no animation",
         {"DynamicLayer.Type=Image", "DynamicLayer.Image.AnimeType=Repeat", "DynamicLayer.Image.AnimeCount=1"},
         {"DynamicLayer.Type=Image", "DynamicLayer.Image.AnimeType=None", "DynamicLayer.Image.AnimeCount=1"}},
        {"a count that is no number reads as 1",
         {"DynamicLayer.Image.AnimeType=Repeat", "DynamicLayer.Image.AnimeCount=x"},
         {"DynamicLayer.Image.AnimeType=None", "DynamicLayer.Image.AnimeCount=1"}},
        {"once",
         {"DynamicLayer.Image.AnimeType=Once", "DynamicLayer.Image.AnimeCount=3"},
         {"DynamicLayer.Image.AnimeType=Once", "DynamicLayer.Image.AnimeCount=3"}},
        {"an unknown animation word repeats",
         {"DynamicLayer.Image.AnimeType=once", "DynamicLayer.Image.AnimeCount=5"},
         {"DynamicLayer.Image.AnimeType=Repeat", "DynamicLayer.Image.AnimeCount=5"}},
        {"countdown",
         {"DynamicLayer.Image.AnimeType=Timer", "DynamicLayer.Image.AnimeCount=2"},
         {"DynamicLayer.Image.AnimeType=Timer", "DynamicLayer.Image.AnimeCount=2"}},
        {"text type still writes the image settings",
         {"DynamicLayer.Type=Text", "DynamicLayer.Image.FileName=a.png", "DynamicLayer.Image.AnimeType=Repeat",
          "DynamicLayer.Image.AnimeCount=4", "DynamicLayer.Image.DivideCount=3", "DynamicLayer.ImageIndex.Disable=2",
          "DynamicLayer.ImageIndex.Enable=0", "DynamicLayer.ImageIndex.Active=1", "DynamicLayer.Text.Text=A#B"},
         {"DynamicLayer.Type=Text", "DynamicLayer.Image.FileName=a.png", "DynamicLayer.Image.AnimeType=Repeat",
          "DynamicLayer.Image.AnimeCount=4", "DynamicLayer.Image.DivideCount=3", "DynamicLayer.ImageIndex.Disable=2",
          "DynamicLayer.ImageIndex.Enable=0", "DynamicLayer.ImageIndex.Active=1", "DynamicLayer.Text.Text=A#B"}},
        {"transparent type too, a division count outside 2 to 4 shows 2",
         {"DynamicLayer.Type=image", "DynamicLayer.Image.DivideCount=7", "DynamicLayer.ImageIndex.Active=3"},
         {"DynamicLayer.Type=Transparent", "DynamicLayer.Image.DivideCount=2", "DynamicLayer.ImageIndex.Active=0"}},
        {"an index not below the division count is written as 0",
         {"DynamicLayer.Image.DivideCount=3", "DynamicLayer.ImageIndex.Disable=3", "DynamicLayer.ImageIndex.Enable=2",
          "DynamicLayer.ImageIndex.Active=9"},
         {"DynamicLayer.Image.DivideCount=3", "DynamicLayer.ImageIndex.Disable=0", "DynamicLayer.ImageIndex.Enable=2",
          "DynamicLayer.ImageIndex.Active=0"}},
        {"click settings",
         {"DynamicLayer.Clickable.Mode=All", "DynamicLayer.Clickable.Move=Call", "DynamicLayer.Clickable.Cursor=0",
          "DynamicLayer.Clickable.Clear=1", "DynamicLayer.AttrID=1200", "DynamicLayer.ActiveMode=Always",
          "DynamicLayer.Clickable.KeepExecuteMode=1", "DynamicLayer.Clickable.BookName=ブック2",
          "DynamicLayer.Clickable.PageName=p2"},
         {"DynamicLayer.Clickable.Mode=All", "DynamicLayer.Clickable.Move=Call", "DynamicLayer.Clickable.Cursor=0",
          "DynamicLayer.Clickable.Clear=1", "DynamicLayer.AttrID=1200", "DynamicLayer.ActiveMode=Always",
          "DynamicLayer.Clickable.KeepExecuteMode=1", "DynamicLayer.Clickable.BookName=ブック2",
          "DynamicLayer.Clickable.PageName=p2"}},
        {"words in another letter case and a missing book",
         {"DynamicLayer.Clickable.Mode=opaque", "DynamicLayer.Clickable.Move=call", "DynamicLayer.ActiveMode=Waiting",
          "DynamicLayer.Clickable.BookName=ない", "DynamicLayer.Clickable.PageName=p1"},
         {"DynamicLayer.Clickable.Mode=None", "DynamicLayer.Clickable.Move=Move", "DynamicLayer.ActiveMode=Waiting",
          "DynamicLayer.Clickable.BookName=", "DynamicLayer.Clickable.PageName="}},
        {"no stray keys", {"DynamicLayer.ScrnRefresh=0"}, {"DynamicLayer.ScrnRefresh=0"}},
    };
    // The loop only loads and saves, so each case shows how its keys are parsed and written back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmCmdDynamicLayer dialog;
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctDynamicLayer, c.in);
        dialog.LoadCommand(command);
        dialog.SaveCommand(command);
        // The bool adds 1 only in the stray-key case, whose extra ScrnRefresh line is kept, making
        // 23 lines instead of 22.
        EXPECT_EQ(command.Params.Count(), 22 + (c.in.size() == 1 && c.in[0].starts_with("DynamicLayer.ScrnRefresh")));
        for (const std::string& line : Sj(c.expected)) {
            const std::string key = line.substr(0, line.find('='));
            EXPECT_EQ(key + "=" + command.ReadString(key, "<none>"), line);
        }
    }
}

TEST_F(PictureDialogs, DynamicLayerLoadShowsTimerAndBooks) {
    TfrmCmdDynamicLayer dialog;
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctDynamicLayer,
                               {"DynamicLayer.Type=Image", "DynamicLayer.Image.AnimeType=Timer",
                                "DynamicLayer.Image.AnimeCount=2", "DynamicLayer.Clickable.BookName=ブック2",
                                "DynamicLayer.Clickable.PageName=p2"}));
    dialog.show();
    // Timer loaded makes the countdown radio visible, checked and enabled, with the animation box
    // on.
    EXPECT_FALSE(dialog.rbAnimeTimer->isHidden());
    EXPECT_TRUE(dialog.rbAnimeTimer->isChecked());
    EXPECT_TRUE(dialog.chkAnimeCount->isChecked());
    EXPECT_TRUE(dialog.rbAnimeTimer->isEnabled());
    // The stored book is chosen and its two pages listed, with p2 selected.
    EXPECT_EQ(Text(dialog.cmbBookName), "ブック2");
    EXPECT_EQ(dialog.cmbPageName->count(), 2);
    EXPECT_EQ(Text(dialog.cmbPageName), "p2");
    // Switching the animation off disables the two offered kinds, never the countdown.
    dialog.PageControl->setCurrentWidget(dialog.tabImage);
    Click(dialog.chkAnimeCount);
    // Repeat, Once and the count combo follow the animation box, while the countdown radio stays
    // enabled.
    EXPECT_FALSE(dialog.rbAnimeRepeat->isEnabled());
    EXPECT_FALSE(dialog.rbAnimeOnce->isEnabled());
    EXPECT_FALSE(dialog.cmbAnimeCount->isEnabled());
    EXPECT_TRUE(dialog.rbAnimeTimer->isEnabled());
    // Another book: its pages, none chosen.
    dialog.PageControl->setCurrentWidget(dialog.tabClick);
    dialog.cmbBookName->setFocus();
    // One Key_Up moves from book 2 (index 1) to the first book, whose single page is listed with
    // none chosen.
    QTest::keyClick(dialog.cmbBookName, Qt::Key_Up);
    EXPECT_EQ(Text(dialog.cmbBookName), "スタートブック");
    EXPECT_EQ(dialog.cmbPageName->count(), 1);
    EXPECT_EQ(dialog.cmbPageName->currentIndex(), -1);
    core::TZorbelCommand command;
    // After the book change the page is written empty. With the animation box off, AnimeType is
    // written None even though the countdown radio is checked.
    dialog.SaveCommand(command);
    EXPECT_EQ(command.ReadString("DynamicLayer.Clickable.PageName", "<none>"), "");
    EXPECT_EQ(command.ReadString("DynamicLayer.Image.AnimeType", "<none>"), "None");
}

TEST_F(PictureDialogs, DynamicLayerTypeAndDivisionRules) {
    TfrmCmdDynamicLayer dialog;
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command =
        Command(core::ctDynamicLayer, {"DynamicLayer.Type=Image", "DynamicLayer.Image.DivideCount=4",
                                       "DynamicLayer.ImageIndex.Disable=3", "DynamicLayer.ImageIndex.Enable=2",
                                       "DynamicLayer.ImageIndex.Active=1"});
    dialog.LoadCommand(command);
    dialog.show();
    QTabWidget* pages = dialog.PageControl;
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dialog.tabImage)));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dialog.tabImageDiv)));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(dialog.tabText)));
    EXPECT_TRUE(dialog.chkImageDivide->isChecked());
    // The count combo index is the division count minus two: 2 gives 0, 3 gives 1, 4 gives 2.
    EXPECT_EQ(dialog.cmbDivideCount->currentIndex(), 2);
    EXPECT_TRUE(dialog.rbImageIndex_Disable[3]->isChecked());
    EXPECT_TRUE(dialog.rbImageIndex_Idle[2]->isChecked());
    EXPECT_TRUE(dialog.rbImageIndex_Select[1]->isChecked());
    // Each row has four radios, indices 0 to 3, all enabled for four divisions; the text memo is
    // disabled for the Image type.
    for (auto* row : {&dialog.rbImageIndex_Disable, &dialog.rbImageIndex_Idle, &dialog.rbImageIndex_Select})
        for (QRadioButton* button : *row) EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(dialog.memText->isEnabled());

    // "２分割": "３" and "４" disabled, still checked.
    pages->setCurrentWidget(dialog.tabImageDiv);
    dialog.cmbDivideCount->setFocus();
    // Two Key_Up steps go from index 2 to index 0, two divisions. The radios at [2] and [3] become
    // disabled but keep their checks.
    QTest::keyClick(dialog.cmbDivideCount, Qt::Key_Up);
    QTest::keyClick(dialog.cmbDivideCount, Qt::Key_Up);
    EXPECT_EQ(dialog.cmbDivideCount->currentIndex(), 0);
    for (auto* row : {&dialog.rbImageIndex_Disable, &dialog.rbImageIndex_Idle, &dialog.rbImageIndex_Select}) {
        EXPECT_TRUE((*row)[0]->isEnabled());
        EXPECT_TRUE((*row)[1]->isEnabled());
        EXPECT_FALSE((*row)[2]->isEnabled());
        EXPECT_FALSE((*row)[3]->isEnabled());
    }
    EXPECT_TRUE(dialog.rbImageIndex_Disable[3]->isChecked());
    // Saved with two divisions: Disable 3 and Enable 2 are not below 2 and become 0, while Active
    // 1 is kept.
    dialog.SaveCommand(command);
    EXPECT_EQ(command.ReadString("DynamicLayer.Image.DivideCount", ""), "2");
    EXPECT_EQ(command.ReadString("DynamicLayer.ImageIndex.Disable", ""), "0");
    EXPECT_EQ(command.ReadString("DynamicLayer.ImageIndex.Enable", ""), "0");
    EXPECT_EQ(command.ReadString("DynamicLayer.ImageIndex.Active", ""), "1");

    // Division off: only the box stays enabled; the row choice is a click once it is back on.
    Click(dialog.chkImageDivide);
    EXPECT_FALSE(dialog.cmbDivideCount->isEnabled());
    EXPECT_FALSE(dialog.rbImageIndex_Idle[0]->isEnabled());
    Click(dialog.chkImageDivide);
    Click(dialog.rbImageIndex_Idle[0]);
    EXPECT_TRUE(dialog.rbImageIndex_Idle[0]->isChecked());
    EXPECT_FALSE(dialog.rbImageIndex_Idle[2]->isChecked());

    // Text: the text page instead of the two image pages; every image control off.
    pages->setCurrentWidget(dialog.tabBasic);
    dialog.cmbLayerType->setFocus();
    // Type indices are 0 Transparent, 1 Image, 2 Text, so one Key_Down from Image reaches Text.
    QTest::keyClick(dialog.cmbLayerType, Qt::Key_Down);
    // Text swaps in the text tab and disables every image control while enabling the memo.
    EXPECT_EQ(dialog.cmbLayerType->currentIndex(), 2);
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(dialog.tabImage)));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(dialog.tabImageDiv)));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dialog.tabText)));
    EXPECT_TRUE(dialog.memText->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.edtImageFile, dialog.btnImageFileSet, dialog.chkAnimeCount,
                                                       dialog.chkImageDivide, dialog.cmbDivideCount,
                                                       dialog.rbImageIndex_Select[0]})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST(DynamicLayerText, MemoAndStoredTextConvert) {
    const struct {
        const char* memo;
        const char* text;
    } toText[] = {
        {"", ""},
        {"A", "A"},
        {"A\nB", "A#B"},
        {"A\n\nC", "A# #C"},
        {"A\r\n\r\nC", "A# #C"},
        {"A\n\n\nB", "A# # #B"},
        {"A\n", "A"},
        {"A\r\n", "A"},
        {"A\n\n", "A#"},
        {"\nB", "#B"},
        {"\n", ""},
        {"表\n示", "表#示"},
        {"A#B", "A#B"},
    };
    // Memo to stored text: each line break, LF or CRLF, becomes '#'. An empty line between lines
    // becomes " " so the hashes stay single: "A\n\n\nB" gives "A# # #B". One trailing break is
    // dropped, a lone "\n" gives "", and '#' in the memo is kept as is.
    for (const auto& c : toText) EXPECT_EQ(editor::MemoTextToText(sj(c.memo)), sj(c.text)) << c.memo;
    const struct {
        const char* text;
        const char* memo;
    } toMemo[] = {{"", ""}, {"A", "A"}, {"A#B", "A\nB"}, {"A#", "A\n"}, {"#", "\n"}, {"A##B", "A\n\nB"}, {"ソ#表", "ソ\n表"}};
    // Stored text to memo: each '#' becomes a line break, so "A##B" gives two breaks in a row.
    for (const auto& c : toMemo) EXPECT_EQ(editor::TextToMemoText(sj(c.text)), sj(c.memo)) << c.text;
}

TEST_F(PictureDialogs, DynamicLayerMemoIsTypedAndStoredWithHashes) {
    TfrmCmdDynamicLayer dialog;
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command =
        Command(core::ctDynamicLayer, {"DynamicLayer.Type=Text", "DynamicLayer.Text.Text=一行目#二行目"});
    // Loading splits the stored text at '#' into two memo lines.
    dialog.LoadCommand(command);
    EXPECT_EQ(dialog.memText->toPlainText().toStdString(), "一行目\n二行目");
    EXPECT_EQ(dialog.memText->document()->blockCount(), 2);
    dialog.show();
    dialog.PageControl->setCurrentWidget(dialog.tabText);
    dialog.memText->clear();
    dialog.memText->setFocus();
    QTest::keyClicks(dialog.memText, "first");
    // Return in the memo adds a line instead of pressing the default button: the dialog stays
    // visible and its result is still 0.
    QTest::keyClick(dialog.memText, Qt::Key_Return);  // a line, not OK
    QTest::keyClick(dialog.memText, Qt::Key_Return);
    QTest::keyClicks(dialog.memText, "third");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // "first", an empty line and "third" are stored as "first# #third" by the empty-line rule.
    dialog.SaveCommand(command);
    EXPECT_EQ(command.ReadString("DynamicLayer.Text.Text", ""), "first# #third");
}

TEST_F(PictureDialogs, DynamicLayerPickerByType) {
    WritePicture(dir / "work/btn.png", 90, 60);
    struct Case {
        const char* name;
        std::vector<std::string> in;
        int mode;
        const char* fileName;
        const char* message;
        int autoSize, divideX, divideY;
    };
    // Repeat with count 3 and division 3 hand 3 by 3 cells. Without an AnimeType line the count of
    // 3 is ignored, giving 1 by 1. Text goes in stored form, "A##B" read into the memo and written
    // back as "A# #B". Text and Transparent leave the stale file name alone, and Transparent sends
    // an empty message.
    const Case cases[] = {
        {"picture with frames and states",
         {"DynamicLayer.Type=Image", "DynamicLayer.Image.FileName=btn.png", "DynamicLayer.Image.AnimeType=Repeat",
          "DynamicLayer.Image.AnimeCount=3", "DynamicLayer.Image.DivideCount=3"},
         1, "btn.png", "stale", 1, 3, 3},
        {"picture, neither animated nor divided",
         {"DynamicLayer.Type=Image", "DynamicLayer.Image.FileName=btn.png", "DynamicLayer.Image.AnimeCount=3"},
         1, "btn.png", "stale", 1, 1, 1},
        {"text in its stored form", {"DynamicLayer.Type=Text", "DynamicLayer.Text.Text=A##B"}, 2, "stale", "A# #B", 0, 1, 1},
        {"nothing shown", {"DynamicLayer.Type=Transparent", "DynamicLayer.Text.Text=A"}, 2, "stale", "", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmCmdDynamicLayer dialog;
        dialog.ZorbelCtrl = &ctrl;
        std::vector<std::string> in = c.in;
        // The same plain-number area in every case, so only the type-driven fields differ between
        // runs.
        in.insert(in.end(), {"DynamicLayer.Area.Left=10", "DynamicLayer.Area.Top=20", "DynamicLayer.Area.Width=30",
                             "DynamicLayer.Area.Height=40"});
        dialog.LoadCommand(Command(core::ctDynamicLayer, in));
        dialog.show();
        // Stale picker values; the checks show the dialog resets ViewLeft to 0 and, by type, the
        // file name or the message.
        frmScreenSet->FileName = "stale";
        frmScreenSet->Message = "stale";
        frmScreenSet->ViewLeft = 9;
        PickerSeen seen;
        ClosePickerWith(seen, 11, 21, 31, 41, 5, 6);
        Click(dialog.btnAreaSet);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.pictureMode, c.mode);
        EXPECT_EQ(seen.fileName, c.fileName);
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.autoSize, c.autoSize);
        EXPECT_EQ(seen.divideX, c.divideX);
        EXPECT_EQ(seen.divideY, c.divideY);
        EXPECT_EQ(seen.viewLeft, 0);
        EXPECT_EQ(seen.viewTop, 0);
        EXPECT_EQ(seen.windowIndex, 0);
        EXPECT_EQ(seen.viewDrag, 0);
        // The returned area fills the four area combos; the returned view offset 5 and 6 is not
        // used by DynamicLayer.
        EXPECT_EQ(Text(dialog.cmbLeft), "11");
        EXPECT_EQ(Text(dialog.cmbTop), "21");
        EXPECT_EQ(Text(dialog.cmbWidth), "31");
        EXPECT_EQ(Text(dialog.cmbHeight), "41");
    }
    // A variable in a coordinate: the warning, and the picker stays closed.
    TfrmCmdDynamicLayer dialog;
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctDynamicLayer, {"DynamicLayer.Area.Width=%w%"}));
    dialog.show();
    // Changed is cleared here so the zero check below shows that the refused picker never ran
    // after the loop's runs.
    frmScreenSet->ClearChanged();
    Click(dialog.btnAreaSet);
    EXPECT_EQ(Warnings(), std::vector<std::string>{kCoordinates});
    EXPECT_EQ(frmScreenSet->Changed, 0);
    EXPECT_EQ(Text(dialog.cmbWidth), "%w%");
}

TEST_F(PictureDialogs, DropDownsOpenTheKeypadInTheirModes) {
    TfrmCmdLayerCtrl layer;
    layer.ZorbelCtrl = &ctrl;
    // Both change boxes on, so the position and view combos are enabled and can open their
    // drop-downs.
    layer.LoadCommand(Command(core::ctLayerCtrl, {"Layer.Pos.Change=1", "Layer.ViewPos.Change=1"}));
    layer.show();
    TfrmCmdDynamicLayer dynamic;
    dynamic.ZorbelCtrl = &ctrl;
    // An Once animation with two frames enables the count combo on the Image tab.
    dynamic.LoadCommand(Command(core::ctDynamicLayer, {"DynamicLayer.Type=Image", "DynamicLayer.Image.AnimeType=Once",
                                                       "DynamicLayer.Image.AnimeCount=2"}));
    dynamic.show();
    struct Case {
        QComboBox* combo;
        uint8_t mode;
    };
    // Mode 1 for coordinate combos, which also enables the variable button; mode 0 for the
    // animation count and the attribute ID.
    const Case cases[] = {{layer.cmbLayerPos_Left, 1}, {layer.cmbViewPos_Top, 1},   {dynamic.cmbLeft, 1},
                          {dynamic.cmbHeight, 1},      {dynamic.cmbAnimeCount, 0}, {dynamic.cmbAttrID, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo->objectName().toStdString());
        // Hides any keypad left open and clears its ZorbelCtrl, so the check below proves each
        // drop-down handed the controller over again.
        frmValueEdit->FormDeactivate();
        frmValueEdit->ZorbelCtrl = nullptr;
        c.combo->window()->activateWindow();
        if (c.combo->window() == &layer) layer.PageControl->setCurrentWidget(layer.tabLayerPos);
        if (c.combo == dynamic.cmbAnimeCount) dynamic.PageControl->setCurrentWidget(dynamic.tabImage);
        if (c.combo == dynamic.cmbAttrID) dynamic.PageControl->setCurrentWidget(dynamic.tabSystem);
        if (c.combo == dynamic.cmbLeft || c.combo == dynamic.cmbHeight) dynamic.PageControl->setCurrentWidget(dynamic.tabBasic);
        c.combo->setFocus();
        // Alt+Down opens the drop-down, which shows the shared keypad aimed at this combo.
        QTest::keyClick(c.combo, Qt::Key_Down, Qt::AltModifier);  // the drop-down
        EXPECT_TRUE(frmValueEdit->isVisible());
        EXPECT_EQ(frmValueEdit->Target, c.combo);
        EXPECT_EQ(frmValueEdit->Mode, c.mode);
        EXPECT_EQ(frmValueEdit->ZorbelCtrl, &ctrl);
        EXPECT_EQ(frmValueEdit->spdbtnVariable->isEnabled(), c.mode != 0);
        // Pressing the keypad's 5 leaves the combo text ending in 5.
        frmValueEdit->spdbtnValueClick(5);
        EXPECT_TRUE(Text(c.combo).ends_with("5"));
    }
    frmValueEdit->FormDeactivate();
}

// ---------------------------------------------------------------- runs

TEST_F(PictureDialogs, HelpShowsEachDialogsPage) {
    // Help pages written into a temp folder named by HelpPath; each help click records the opened
    // URL with the fake process service.
    const fs::path help = dir / "help";
    for (const char* page : {"help_cmdgraphic.htm", "help_cmdlayerctrl.htm", "help_cmddynalay.htm"})
        testutil::WriteFileBytes((help / page).string(), "<html></html>");
    ctrl.Help->HelpPath = help;
    TfrmCmdGraphicDraw graphic;
    TfrmCmdLayerCtrl layer;
    TfrmCmdDynamicLayer dynamic;
    const std::pair<editor::TCommandDialog*, const char*> dialogs[] = {
        {&graphic, "help_cmdgraphic.htm"}, {&layer, "help_cmdlayerctrl.htm"}, {&dynamic, "help_cmddynalay.htm"}};
    for (const auto& [dialog, page] : dialogs) {
        SCOPED_TRACE(page);
        dialog->ZorbelCtrl = &ctrl;
        dialog->show();
        Click(dialog->btnHelp);
        // A fatal check inside the loop: with no URL recorded, the later dialogs are not tried.
        ASSERT_FALSE(services.processes.urls.empty());
        EXPECT_TRUE(services.processes.urls.back().endsWith(QString::fromLatin1(page)));
    }
    EXPECT_EQ(graphic.windowTitle().toStdString(), "グラフィックの表示");
    EXPECT_EQ(layer.windowTitle().toStdString(), "レイヤーの制御");
    EXPECT_EQ(dynamic.windowTitle().toStdString(), "ダイナミックレイヤーの作成");
}

TEST_F(PictureDialogs, CancelLeavesTheCommandUntouched) {
    // The same three lines go to each dialog whatever its kind, so an unchanged list shows Cancel
    // wrote nothing at all.
    const std::vector<std::string> lines = Sj({"GraphicDraw.FileName=a.png", "Layer.Name=前景", "DynamicLayer.AttrID=5"});
    auto run = [&](editor::TCommandDialog& dialog, const char* how) -> bool {
        core::TZorbelCommand command;
        for (const std::string& line : lines) command.Params.Add(line);
        dialog.ZorbelCtrl = &ctrl;
        // Set to 1 before each run; the check after Execute expects 0, so the dialog clears it
        // even when cancelled.
        frmScreenSet->Changed = 1;
        // Queued before Execute, which blocks in the modal loop until the button or Escape closes
        // the window.
        WhenModal([how](QDialog& modal) {
            if (std::string(how) == "escape")
                QTest::keyClick(&modal, Qt::Key_Escape);
            else
                Click(modal.findChild<QPushButton*>(QStringLiteral("btnCancel")));
        });
        bool ok = false;
        // Exactly one cast matches the concrete dialog, and its own Execute is run; Execute
        // returns false on Cancel and on Escape.
        if (auto* g = dynamic_cast<TfrmCmdGraphicDraw*>(&dialog)) ok = g->Execute(command);
        if (auto* l = dynamic_cast<TfrmCmdLayerCtrl*>(&dialog)) ok = l->Execute(command);
        if (auto* d = dynamic_cast<TfrmCmdDynamicLayer*>(&dialog)) ok = d->Execute(command);
        EXPECT_EQ(command.Params.Lines(), lines);
        EXPECT_EQ(frmScreenSet->Changed, 0);  // cleared before the run
        return ok;
    };
    TfrmCmdGraphicDraw graphic;
    EXPECT_FALSE(run(graphic, "button"));
    TfrmCmdLayerCtrl layer;
    EXPECT_FALSE(run(layer, "button"));
    TfrmCmdDynamicLayer dynamic;
    EXPECT_FALSE(run(dynamic, "button"));
    // A fourth dialog, closed by Escape rather than by the Cancel button.
    TfrmCmdDynamicLayer escaped;
    EXPECT_FALSE(run(escaped, "escape"));
}

TEST_F(PictureDialogs, OkAfterThePickerAddsItsPictureToTheBackground) {
    WritePicture(dir / "work/bg.png", 80, 60);
    TfrmCmdGraphicDraw dialog;
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command =
        Command(core::ctGraphicDraw, {"GraphicDraw.FileName=bg.png", "GraphicDraw.Layer.Move=1"});
    PickerSeen seen;
    // Runs once the dialog is modal. It queues the picker's own callback, opens the picker as a
    // nested modal window, and then presses OK.
    WhenModal([&](QDialog& modal) {
        ClosePickerWith(seen, 20, 30, 80, 60, 0, 0);
        Click(dialog.btnPosition);
        // The picker run sets Changed to 1. After Execute returns true it is 0 again, and the
        // command holds the returned area 20 and 30.
        EXPECT_EQ(frmScreenSet->Changed, 1);
        Click(modal.findChild<QPushButton*>(QStringLiteral("btnOK")));
    });
    ASSERT_TRUE(dialog.Execute(command));
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(frmScreenSet->Changed, 0);  // taken into the background
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.Left", -1), 20);
    EXPECT_EQ(command.ReadInteger("GraphicDraw.Area.Top", -1), 30);
}

TEST_F(PictureDialogs, TheDispatcherRunsEachDialog) {
    editor::TCommandPalette palette;
    palette.ZorbelCtrl = &ctrl;
    const int32_t types[] = {core::ctGraphicDraw, core::ctLayerCtrl, core::ctDynamicLayer};
    const char* const firstKeys[] = {"GraphicDraw.FileName", "Layer.Name", "DynamicLayer.Type"};
    // The three command kinds, each edited through the palette rather than by making a dialog
    // directly.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_TRUE(editor::TCommandPalette::CanEdit(types[i]));
        core::TZorbelCommand command = Command(types[i], {});
        editor::TZorbelCtrl* seenCtrl = nullptr;
        // static_cast assumes the modal window is a command dialog; its ZorbelCtrl shows the
        // palette passed its own controller on.
        WhenModal([&seenCtrl](QDialog& modal) {
            seenCtrl = static_cast<editor::TCommandDialog&>(modal).ZorbelCtrl;
            Click(modal.findChild<QPushButton*>(QStringLiteral("btnOK")));
        });
        // nullptr as the first argument still opens and runs the dialog, and OK makes EditCommand
        // return true.
        EXPECT_TRUE(palette.EditCommand(nullptr, command));
        EXPECT_EQ(seenCtrl, &ctrl);
        ASSERT_GT(command.Params.Count(), 0);
        // With no input lines, the first written key is the first of each dialog's fixed order, as
        // the default tests above show.
        EXPECT_EQ(command.Params[0].substr(0, command.Params[0].find('=')), firstKeys[i]);
    }
}

}  // namespace
