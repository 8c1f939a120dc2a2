// links: zeditor zplatform_testing
// Feeds arbitrary bytes to the editor as its user palette "cmdpalet.dat": loading it, listing
// its entries with their command types, entering the first entries into a page (each through
// its command's dialog, confirmed with OK, or the comment's input query) and showing them as
// the command list does, then editing, adding and deleting entries and saving the palette.
// Nothing may crash or hang, and the saved palette must read back as the same lines.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/cmd_obj.h"
#include "editor/Cmd_dialog.h"
#include "editor/Cmd_pal.h"
#include "editor/Oqy_ctrl.h"
#include "platform/errors.h"
#include "platform/testing/doubles.h"
#include "fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

// How many entries of a palette are entered into the page: each opens a dialog.
constexpr int kEnteredEntries = 3;

struct Editor {
    plat::ScriptedDialogs dialogs;
    plat::MemorySettings settings;
    plat::FakeProcessStarter processes;
    plat::FakePump pump;
    plat::FixedDateTime date{2024, 5, 6, 7, 8, 9};
    plat::SeededRandom random{11};
    fs::path folder;
    std::unique_ptr<editor::TZorbelCtrl> ctrl;

    Editor() {
        folder = fuzzing::ScratchPath("palette_fuzz");
        fs::create_directories(folder);
        ctrl = std::make_unique<editor::TZorbelCtrl>(folder);
        ctrl->New();
    }
    ~Editor() {
        ctrl.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

// The author confirms whichever command dialog opens next; a text it cannot store leaves the
// dialog open, and then it is cancelled.
void ConfirmNextDialog() {
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<editor::TCommandDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->btnOKClick();
        if (dialog->isVisible()) dialog->reject();
    });
}

// Enters the entry into the page, as the palette's input does, and shows the page's commands.
void Enter(editor::TCommandPalette& palette, core::TCommandCtrl& commands, int32_t entry) {
    const int32_t type = palette.GetCommandType(entry);
    if (!editor::TCommandPalette::CanEdit(type)) return;
    const editor::TCommandDialogEntry& handling = editor::CommandDialogFor(type);
    if (handling.kind == editor::TDialogKind::Dialog) ConfirmNextDialog();
    if (handling.kind == editor::TDialogKind::Rem) TheEditor().dialogs.Queue(plat::mrOk, palette.GetTitle(entry));
    core::TZorbelCommand command;
    if (!palette.GetCommand(nullptr, entry, command)) return;
    commands.AddCommand(command);
    for (int32_t i = 0; i < commands.GetCount(); ++i) {
        core::TZorbelCommand placed;
        if (commands.GetCommand(i, placed)) (void)commands.CommandToText(placed);
    }
}

// The offscreen platform warns about every dialog it shows; the fuzzer's own output matters here.
void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietQt);
    static QApplication app(*argc, *argv);
    TheEditor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Editor& e = TheEditor();
    const fs::path path = e.folder / editor::kPaletteFileName;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    editor::TCommandPalette palette;
    palette.ZorbelCtrl = e.ctrl.get();
    try {
        palette.LoadFromFile(path);
    } catch (const plat::Exception&) {
        std::remove(path.c_str());
        return 0;
    }
    e.ctrl->File->New();
    e.ctrl->File->AddBook("b");
    e.ctrl->File->AddPage("b", "p");
    core::TCommandCtrl commands;
    commands.File = e.ctrl->File.get();
    commands.SetBookName("b");
    commands.SetPageName("p");
    palette.CommandCtrl = &commands;
    for (int32_t i = 0; i < palette.Count; ++i) (void)palette.GetTitle(i);
    for (int32_t i = 0; i < palette.Count && i < kEnteredEntries; ++i) Enter(palette, commands, i);

    core::TZorbelCommand first;
    if (commands.GetCount() > 0) commands.GetCommand(0, first);
    palette.Add(palette.GetTitle(0) + "+", first);
    palette.SetTitle(palette.Count - 1, "renamed");
    palette.Delete(0);
    palette.SaveToFile(path);
    editor::TCommandPalette reread;
    reread.LoadFromFile(path);
    if (reread.Lines.Lines() != palette.Lines.Lines() || reread.Count != palette.Count) {
        std::fprintf(stderr, "the palette did not read back as saved\n");
        std::abort();
    }
    e.dialogs.boxes.clear();
    e.dialogs.answers.clear();
    std::remove(path.c_str());
    return 0;
}
