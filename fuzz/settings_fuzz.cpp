// links: zplayer zplatform_testing
// Feeds arbitrary bytes to the player as its settings file "z_save00.svi": loading it, taking
// up its music and sound switches and volumes, window position and font (a message is drawn
// in that font), and writing it back at the end of play. Nothing may crash, and what is written
// must read back as the same lines: the file also keeps the work's own values.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/vek_grf.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Mus_ctrl.h"
#include "player/Savesys.h"
#include "player/Za_ctrl.h"
#include "fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

// The work's own font is one no system has, so the settings' font is the one drawn with.
constexpr char kDocument[] =
    "///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nStartBook=b\r\nStartPage=p\r\nFontName=no such font\r\n"
    "<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n";

struct Engine {
    fs::path folder;
    plat::ScriptedDialogs dialogs;
    plat::FakeMedia media;
    plat::FakePump pump;
    plat::FakeClock clock;
    player::TZorbelAccessControl access;
    player::TMusicCtrl music;

    Engine() {
        folder = fuzzing::ScratchPath("settings_fuzz");
        fs::create_directories(folder / "story");
        std::FILE* f = std::fopen((folder / "story.zf3").c_str(), "wb");
        std::fputs(kDocument, f);
        std::fclose(f);
        std::fclose(std::fopen((folder / "story" / "bgm.mid").c_str(), "wb"));
        if (!access.Open(folder / "story.zf3")) std::abort();
    }
    ~Engine() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    TheEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& e = TheEngine();
    const fs::path path = e.access.DataFolder / player::kSettingsFile;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    player::TSaveSystem saves;
    saves.AccessControl = &e.access;
    saves.MusicCtrl = &e.music;
    saves.LoadSystemSettings(path);
    e.music.PlayMusic(e.access.DataFolder / "bgm.mid", 1, "bgm.mid");
    e.music.SetMusicVolume(e.music.MusicVolume);
    for (int i = 0; i < saves.System.Count() && i < 16; ++i) (void)saves.ReadValue(saves.System.Names(i));

    core::TVekGraphic message;
    message.SetSize(96, 48);
    message.Font->Name = e.access.FontName;
    message.Font->Size = 16;
    message.Text = plat::J("設定の<B>字体</B>で");
    message.RenderTextInPlace();

    saves.SaveSystemSettings(path);
    player::TSaveSystem reread;
    reread.LoadSystemSettings(path);
    if (reread.System.Lines() != saves.System.Lines()) {
        std::fprintf(stderr, "the settings file did not read back as written\n");
        std::abort();
    }
    e.music.StopMusic();
    e.media.log.clear();
    e.dialogs.boxes.clear();
    std::remove(path.c_str());
    return 0;
}
