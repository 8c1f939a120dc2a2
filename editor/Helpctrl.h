// The editor's help: HTML pages opened in the user's browser, looked for in the local help
// folder first and then at the online location, as the user's help settings allow.
#ifndef EDITOR_HELPCTRL_H
#define EDITOR_HELPCTRL_H

#include <QUrl>
#include <filesystem>
#include <string>

namespace editor {

// Pages of the main window; the dialogs name their own.
inline constexpr char kHelpContents[] = "help_contents.htm";
inline constexpr char kHelpSearch[] = "search.htm";
inline constexpr char kHelpTrouble[] = "help_trouble_index.htm";

class THelpControl {
public:
    // Defaults (the "help" folder beside the program, no online location, both flags on),
    // then the values the user's settings hold.
    explicit THelpControl(const std::filesystem::path& programFolder);
    // Writes the four values back into the settings store.
    ~THelpControl();
    THelpControl(const THelpControl&) = delete;
    THelpControl& operator=(const THelpControl&) = delete;

    // page: a bare file name such as "help_contents.htm". When the page cannot be shown (no
    // local page, no online help allowed, or nothing that opens it), a box says so.
    void ShowHelp(const std::string& page, bool onlineOnly);
    // True when the local page was handed to a program that shows it.
    bool ShowLocalHelp(const std::string& page);
    // True when the online page was handed to a program that shows it, or the author declined
    // the question before it.
    bool ShowOnlineHelp(const std::string& page);

    // What ShowLocalHelp and ShowOnlineHelp would open; an empty URL when the page is missing,
    // not a bare name, lies outside the help folder, or the online address is no http(s) one.
    QUrl LocalUrl(const std::string& page) const;
    QUrl OnlineUrl(const std::string& page) const;

    void ReadSettings();
    void WriteSettings() const;

    std::filesystem::path HelpPath;  // local help folder
    // The local help folder before the user's settings: the "help" folder beside the program.
    std::filesystem::path DefaultHelpPath;
    std::string HelpUrl;             // base address of the online help (code page 932, ASCII as a rule)
    bool HelpConnect = true;         // the online help may be used
    bool HelpConnectAsk = true;      // ask before the online help opens
};

}  // namespace editor

#endif
