// links: zplayer zplatform_testing
// Feeds arbitrary bytes to the player as a save file to load: reading and checking every member,
// and putting a save that passes onto the screen, must never crash, hang, allocate without
// bound or reach outside the work's folders. Boxes are answered by the scripted double.
// Most mutations change the members of a whole archive and keep its checksums right, so that
// they reach the readers of the members (the stack, the layers, the variables, and the
// background picture that the saves of a work in the old mode hold). A save that is refused
// must leave the play as it was: the stack, the variables, the layers and the music.
#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/head_keys.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Mus_ctrl.h"
#include "player/Savesys.h"
#include "player/Scrnsave.h"
#include "player/Scrnctrl.h"
#include "player/Za_ctrl.h"
#include "player/vek_lay.h"
#include "player/vek_scrn.h"
#include "satchel_frame.h"
#include "fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

// The work the saves belong to: book "b" with pages "p" and "q", and the library's page.
constexpr char kDocument[] =
    "///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nStartBook=b\r\nStartPage=p\r\n<Head End>\r\n"
    "<Book=\"b\">\r\n<Page=\"p\">\r\n@rem\r\n@rem\r\n@rem\r\n<Page End>\r\n<Page=\"q\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n"
    "<Book=\"_system\">\r\n<Page=\"_reload\">\r\n@Return\r\n<Page End>\r\n<Book End>\r\n";

struct Engine {
    fs::path folder;
    plat::ScriptedDialogs dialogs;
    plat::FakeMedia media;
    plat::FakePump pump;
    player::TZorbelAccessControl access;
    player::TScreenControl screen;
    player::TMusicCtrl music;
    player::TSaveSystem saves;

    Engine() {
        folder = fuzzing::ScratchPath("save_fuzz");
        fs::create_directories(folder / "story");
        std::FILE* f = std::fopen((folder / "story.zf3").c_str(), "wb");
        std::fputs(kDocument, f);
        std::fclose(f);
        access.Open(folder / "story.zf3");
        screen.AccessControl = &access;
        screen.InitWindows();
        saves.AccessControl = &access;
        saves.FScreenControl = &screen;
        saves.MusicCtrl = &music;
    }
    ~Engine() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

Engine& TheEngine() {
    static int argc = 1;
    static char name[] = "save_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    (void)app;
    static Engine engine;
    return engine;
}

// What a refused save must not change, as text.
std::string PlayState(Engine& engine) {
    std::string state = engine.access.Stack->Lines().Text() + engine.access.Variables->ValueList->Text() +
                        engine.access.Variables->TextList->Text();
    state += engine.music.MusicName + "|" + std::to_string(engine.music.MusicVolume) + "|" +
             std::to_string(engine.music.SoundVolume) + "\n";
    const player::TVekScreen& screen = *engine.screen.GetWindow(0)->Screen;
    for (int32_t i = 0; i < screen.GetLayerCount(); ++i) {
        const player::TVekLayer& layer = *screen.GetLayer(i);
        state += layer.Name + "|" + layer.FileName + "|" + std::to_string(layer.Visible) + "|" +
                 std::to_string(layer.Left) + "," + std::to_string(layer.Top) + "," + std::to_string(layer.Width) +
                 "," + std::to_string(layer.Height) + "\n";
    }
    return state;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return fuzzframe::Mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& engine = TheEngine();
    // Only a work in the old mode reads the background picture of its saves, and only its saves
    // hold one: a save with that member is loaded by such a work.
    const size_t nameLength = std::strlen(player::kBackgroundEntry);
    const bool legacy = memmem(data, size, player::kBackgroundEntry, nameLength) != nullptr;
    engine.access.ZorbelFile->WriteBool(core::headkeys::kZorbel, core::headkeys::kLegacyMode, legacy);
    const fs::path path = engine.folder / "story" / "input.sav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::string before = PlayState(engine);
    if (!engine.saves.AutoLoad(path) && PlayState(engine) != before) {
        std::fprintf(stderr, "a refused save changed the play\n");
        std::abort();
    }
    engine.dialogs.boxes.clear();
    engine.pump.terminated = false;
    std::remove(path.c_str());
    return 0;
}
