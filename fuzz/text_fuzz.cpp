// links: zcore zplatform_testing
// A message as the player shows it: variable signs expanded, then the tagged text laid out and
// drawn into a picture, its drawing steps read back and the pages that did not fit rendered
// after it. Any text must give a picture or the parse-error text, never a crash, a read
// outside the text or a hang.
//
// Input: lines up to a line "-" define variables, the rest is the message.
//   $name=text      a string variable
//   %name=number    a numeric variable
//   @head:key=text  a key of the document's head, read through "$@head:key$" / "%@head:key%"
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/var_ctrl.h"
#include "core/vek_grf.h"
#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/strings.h"
#include "platform/testing/doubles.h"

namespace {

// Time, date and chance are fixed, so the same input always draws the same picture.
struct Services {
    plat::FakeClock clock{1000};
    plat::SeededRandom random{7};
    plat::FixedDateTime date{2024, 2, 29, 23, 59, 58};
    plat::ScriptedDialogs dialogs;
};

void Define(core::TVariableCtrl& variables, core::TZorbelFile& file, std::string_view line) {
    const size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos) return;
    const std::string name(line.substr(1, equals - 1));
    const std::string value(line.substr(equals + 1));
    if (line[0] == '$') {
        variables.WriteText(name, value);
    } else if (line[0] == '%') {
        variables.WriteValue(name, plat::StrToIntDef(value, 0));
    } else if (line[0] == '@') {
        const size_t colon = name.find(':');
        if (colon != std::string::npos) file.WriteString(name.substr(0, colon), name.substr(colon + 1), value);
    }
}

// Reads every step the reveal would, as the message display does.
void ReadSteps(core::TVekGraphic& picture) {
    for (int i = 0; i <= core::kVekMaxSteps; ++i)
        if (picture.NextDrawStep().code == core::vsEnd) return;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    static Services services;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    core::TZorbelFile file;
    file.New();
    core::TVariableCtrl variables;
    variables.File = &file;
    size_t pos = 0;
    while (pos < input.size()) {
        size_t end = input.find('\n', pos);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        if (line == "-") break;
        Define(variables, file, line);
    }
    const std::string message(pos < input.size() ? input.substr(pos) : std::string_view());

    bool error = false;
    core::TVekGraphic picture;
    picture.SetSize(160, 96);
    picture.Font->Name = plat::J("ＭＳ ゴシック");
    picture.Font->Size = 16;
    picture.Text = variables.ExpandMessage(message, error);
    // A page, then the pages that did not fit, each going on from the last one's state.
    for (int page = 0; page < 3; ++page) {
        picture.RenderTextInPlace();
        ReadSteps(picture);
        if (picture.Text.empty()) break;
    }
    // The fitting layout (a picture as tall as its text) on what is left.
    picture.RenderTextFit(120, 0);
    ReadSteps(picture);
    return 0;
}
