// Conversion of the previous generation's command lines: each old line of a page (a command
// name, its comma-separated parameters and its quoted "/NAME:value" options) becomes the
// parameter and keyword lines of one or more current commands, wrapped in @if/@endif when the
// line carries IF or IFS conditions. Also the stamps a converted document gets in head block
// "Zorbel".
//
// Use: construct, set File, call ConvertPage for every page of every book (logging what it
// returns), call UpdateHeader once, then save the document.
#ifndef TOOLS_PORT_CMDCONV_H
#define TOOLS_PORT_CMDCONV_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"
#include "tools/port/line_text.h"

namespace core {
class TZorbelFile;
}

namespace tools::port {

// Stamps of a converted document.
inline constexpr int32_t kConvertVersion = 1020;
inline constexpr int32_t kConvertCommandVersion = 16;

// Operator codes of a condition; -1: no condition, or an operator we do not know.
enum TOptOperator : int32_t {
    opNone = -1,
    opEqual = 0,         // "=="
    opUnequal = 1,       // "<>"
    opGreaterEqual = 2,  // ">="
    opLessEqual = 3,     // "<="
    opGreater = 4,       // ">>"
    opLess = 5,          // "<<"
    opIn = 6,            // "<-": the first text holds the second (strings only)
};

// One condition of an old line.
struct TOptIfParam {
    std::string Variable;  // "%" name "%"
    std::string Value;     // the text after the operator, unchanged
    int32_t Operator = opNone;
};

// The options of one old line, each with its value when the option is absent.
struct TOptParam {
    int32_t Time = 0;
    int32_t TimeHide = 0;
    TOptIfParam If;
    TOptIfParam Ifs;
    int32_t PosLeft = 0;
    int32_t PosRight = 0;
    int32_t PosTop = 0;
    int32_t PosBottom = 0;
    uint32_t Color = 0xFFFFFF;  // 0x00BBGGRR, white
    int32_t Size = 16;
    int32_t Win = 0;
};

// Something of an old line that did not make it into the converted page.
enum class TConvertWarningKind {
    UnknownCommand,    // no old command of that name: the line was dropped
    NothingWritten,    // a mode or sub-command we do not know: the command wrote nothing
    ConditionDropped,  // an IF or IFS option that cannot be read: converted without it
    EffectDropped,     // a picture effect we do not know: converted without an effect
    ChoicesDropped,    // more than 20 choices: the rest were left out
    ColorDropped,      // a COLOR option that is no colour: converted without it
};

struct TConvertWarning {
    TConvertWarningKind Kind = TConvertWarningKind::UnknownCommand;
    std::string Book;  // empty when the line was converted on its own, outside ConvertPage
    std::string Page;
    int32_t Line = 0;  // body line of the page, counted from 1; 0 outside ConvertPage
    std::string Text;  // the old line, as it stood
};

// The warning as one log line (code page 932).
std::string WarningText(const TConvertWarning& warning);

class TCommandConvert {
public:
    TCommandConvert() = default;
    TCommandConvert(const TCommandConvert&) = delete;
    TCommandConvert& operator=(const TCommandConvert&) = delete;

    // Replaces every body line of the page by the conversion of its old lines; lines that match
    // no old command go. Returns the page's warnings (also left in Warnings); a COLOR option
    // that is no colour is one of them, and its line converts without it. Nothing happens
    // without File or when the page does not exist.
    std::vector<TConvertWarning> ConvertPage(const std::string& book, const std::string& page);
    // The same conversion for body lines held elsewhere: Output (cleared first) receives the
    // converted lines and Warnings the page's warnings; nothing else is touched. A whole
    // document converts in one pass this way, without a document edit per line.
    void ConvertLines(const std::string& book, const std::string& page, std::span<const std::string> lines);
    // The same again, the converted lines appended to out instead of Output (which is left
    // alone): how a whole script is converted, without a string per written line.
    void ConvertLinesTo(const std::string& book, const std::string& page, std::span<const std::string> lines,
                        TLineText& out);
    // LegacyMode, ConvertVersion, CommandVersion and FileType in head block "Zorbel".
    void UpdateHeader();
    // Appends the converted lines of one old line to Output; false when the line matches no
    // old command (nothing is appended then).
    bool ConvertLine(const std::string& line);

    // --- line syntax ---
    // The text after the first blank, with the blanks right after it skipped.
    static std::string GetParamText(std::string_view line);
    // Cuts the next parameter off the front of text; def for a missing, empty or "/" one.
    static std::string GetParam(std::string& text, const std::string& def);
    // The value of "/NAME:" up to the next double quote; empty when absent or unquoted.
    static std::string GetOption(std::string_view text, std::string_view name);
    static void ClearOptions(TOptParam& options);
    // Raises plat::EConvertError when COLOR holds neither a colour name nor a number (a line
    // being converted warns instead and keeps the colour's default).
    static void ParseOptions(std::string_view line, TOptParam& options);
    static void ParseCondition(std::string_view text, TOptIfParam& condition);

    // --- output ---
    void AddIfBegin(const TOptParam& options);
    void AddIfEnd(const TOptParam& options);
    void AddParam(std::string_view key, std::string_view value);
    void AddLine(std::string_view line);

    // --- shared text operations ---
    static std::string ReplaceText(const std::string& text, const std::string& search, const std::string& replacement);
    static std::string QuoteValueVar(std::string_view name);
    static std::string QuoteStringVar(std::string_view name);
    static bool StrToBool(std::string_view text, bool def);

    // --- one converter per old command; each takes the whole old line ---
    void ConvertComment(const std::string& line);
    void ConvertMsgDlg(const std::string& line);
    void ConvertGraphic(const std::string& line);
    void ConvertMusic(const std::string& line);
    void ConvertSound(const std::string& line);
    void ConvertMusicStop(const std::string& line);
    void ConvertWaitTime(const std::string& line);
    void ConvertFlagCtrl(const std::string& line);
    void ConvertSelectDlg(const std::string& line);
    void ConvertPageJump(const std::string& line);
    void ConvertMouseClick(const std::string& line);
    void ConvertValueCtrl(const std::string& line);
    void ConvertStringCtrl(const std::string& line);
    void ConvertClickAble(const std::string& line);
    void ConvertClickAbleClear(const std::string& line);
    void ConvertStrInput(const std::string& line);
    void ConvertWindowShow(const std::string& line);
    void ConvertSystem(const std::string& line);

    core::TZorbelFile* File = nullptr;  // not owned
    // The converted lines of the page being converted; cleared at the start of each page.
    // Every converter and Add* appends here, except while ConvertLinesTo runs.
    plat::TStringList Output;
    // What the lines converted since the start of the page could not carry over.
    std::vector<TConvertWarning> Warnings;

private:
    // The parameter text of one line, cut from the front as GetParam does, without copies:
    // the values point into the line (or are the defaults).
    struct TParams {
        std::string_view rest;
        std::string_view Next(std::string_view def);
    };
    using TBody = std::function<void(const TOptParam& options, TParams& params)>;
    // The shape every converter but the comment's shares: options, opening conditions, the
    // command's own lines from its parameters, closing conditions.
    void Convert(const std::string& line, const TBody& body);
    void Warn(TConvertWarningKind kind, const std::string& line);
    // A line built in place: put its pieces into Line(), then EndLine().
    TLineText& Line() { return *sink_; }
    void EndLine();
    void AddParamInt(std::string_view key, int64_t value);
    // key=value, each byte from of the value written as to.
    void AddParamReplaced(std::string_view key, std::string_view value, char from, std::string_view to);
    void AddArea(std::string_view prefix, const TOptParam& options);
    void AddFlagLines(std::string_view variable, const char* value);
    void PutMessageText(std::string_view text, std::string_view speed, bool keyAtBreaks, bool keyAtEnd,
                        const TOptParam& options);
    void ConvertEach(const std::string& book, const std::string& page, std::span<const std::string> lines);

    std::string book_;
    std::string page_;
    int32_t lineNo_ = 0;
    // Where lines are built: the caller's text while ConvertLinesTo runs, else lineOut_, from
    // which each line goes to Output as it ends.
    TLineText lineOut_;
    TLineText* sink_ = &lineOut_;
    // The colour tag's text of the colour met last: nearly every message has the same.
    uint32_t tagColor_ = 0;
    std::string tagColorText_;
};

}  // namespace tools::port

#endif
