// The player's save system run from outside, for bench/save_kill.sh:
//   save_kill run <folder>      AutoSave "slot.sav" of the folder's work over and over, each
//                               save one state further (until killed, or 100000 saves)
//   save_kill verify <folder>   exit 0 when "slot.sav" is whole: it opens, every entry's record
//                               and data match their checksums and read to their end, and the
//                               save holds one state (its values and variables agree); prints
//                               the state's number
// The work (a document and its data folder) is made by "run" when missing.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "core/list_helpers.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Mus_ctrl.h"
#include "player/Savesys.h"
#include "player/Scrnctrl.h"
#include "player/Scrnsave.h"
#include "player/Za_ctrl.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDocument[] =
    "///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nStartBook=b\r\nStartPage=p\r\nDataDirectory=data\r\n<Head End>\r\n"
    "<Book=\"b\">\r\n<Page=\"p\">\r\n@rem\r\n@rem\r\n<Page End>\r\n<Book End>\r\n";

int Usage() {
    std::fprintf(stderr, "usage: save_kill run <folder> | save_kill verify <folder>\n");
    return 2;
}

// The state number a whole save holds, or -1.
int32_t Verify(const fs::path& path) {
    core::SatchelReader reader;
    if (!core::SFileEx_OpenReader(path, reader)) return -1;
    plat::TStringList values, variables;
    std::string why;
    for (int i = 0; i < reader.Count; ++i) {
        std::string bytes;
        if (!player::ReadSaveMember(reader, core::SFileEx_GetEntry(reader, i)->Name, bytes, why)) return -1;
    }
    if (!player::ReadSaveList(reader, "savefile.info", values, why) ||
        !player::ReadSaveList(reader, "valuevar.info", variables, why))
        return -1;
    const int32_t n = core::GetListInteger(values, "n", -1);
    return n == core::GetListInteger(variables, "n", -2) ? n : -1;
}

int Run(const fs::path& folder) {
    fs::create_directories(folder / "data");
    const fs::path work = folder / "work.zf3";
    if (!fs::exists(work)) {
        std::FILE* f = std::fopen(work.c_str(), "wb");
        if (!f) return 1;
        std::fputs(kDocument, f);
        std::fclose(f);
    }
    plat::ScriptedDialogs dialogs;
    plat::FakeMedia media;
    player::TZorbelAccessControl access;
    if (!access.Open(work)) return 1;
    player::TScreenControl screen;
    screen.AccessControl = &access;
    screen.InitWindows();
    player::TMusicCtrl music;
    player::TSaveSystem saves;
    saves.AccessControl = &access;
    saves.FScreenControl = &screen;
    saves.MusicCtrl = &music;
    const fs::path slot = folder / "data" / "slot.sav";
    int32_t n = fs::exists(slot) ? Verify(slot) : 0;
    if (n < 0) return 3;  // the file a kill left is not whole: the script counts it
    for (int i = 0; i < 100000; ++i) {
        ++n;
        access.Variables->WriteValue("n", n);
        saves.WriteSaveValue("n", plat::IntToStr(n));
        if (!saves.AutoSave(slot)) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string what = argv[1];
    if (what == "verify") {
        const int32_t n = Verify(fs::path(argv[2]) / "data" / "slot.sav");
        std::printf("%d\n", n);
        return n < 0 ? 1 : 0;
    }
    if (what != "run") return Usage();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return Run(argv[2]);
}
