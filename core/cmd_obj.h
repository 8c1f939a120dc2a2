// Commands of a page: one command (TZorbelCommand: type, nesting depth, parameter lines) and the
// commands of one page (TCommandCtrl) with a cache of where each command ends, the writing of
// commands into the page and a clipboard of raw page lines.
#ifndef CORE_CMD_OBJ_H
#define CORE_CMD_OBJ_H

#include <array>
#include <cstdint>
#include <string>

#include "platform/strings.h"

namespace core {

class TZorbelFile;

// A page holds at most this many commands.
constexpr int32_t kMaxCommands = 500;

// Command types; the number is the keyword's place in the keyword table, 0 for any other keyword.
enum CommandType : int32_t {
    ctUnknown = 0,
    ctRem = 1,
    ctIf = 2,
    ctElse = 3,
    ctEndif = 4,
    ctMessageDraw = 5,
    ctGraphicDraw = 6,
    ctEffect = 7,
    ctMusic = 8,
    ctSound = 9,
    ctMusicStop = 10,
    ctValueCtrl = 11,
    ctStringCtrl = 12,
    ctLayerCtrl = 13,
    ctGraphicCtrl = 14,
    ctWait = 15,
    ctSelect = 16,
    ctMove = 17,
    ctCall = 18,
    ctReturn = 19,
    ctDynamicLayer = 20,
    ctDynamicLayerClear = 21,
    ctWindowShow = 22,
    ctStringInput = 23,
    ctSaveCtrl = 24,
    ctSystem = 25,
};

class TZorbelCommand {
public:
    TZorbelCommand() = default;

    // Type 0, Depth -1, no parameter lines.
    void Clear();

    // Keys match without regard to ASCII letter case; the first line whose name matches counts.
    std::string ReadString(const std::string& key, const std::string& def) const;
    void WriteString(const std::string& key, const std::string& value);
    int32_t ReadInteger(const std::string& key, int32_t def) const;
    void WriteInteger(const std::string& key, int32_t value);
    bool ReadBool(const std::string& key, bool def) const;
    void WriteBool(const std::string& key, bool value);

    plat::TStringList Params;
    int32_t Depth = 0;
    int32_t Type = 0;
};

struct TCommandCacheEntry {
    int32_t LastLine = 0;  // body line of the command's keyword line
    int32_t Type = 0;
    int32_t Depth = 0;
};

class TCommandCtrl {
public:
    TCommandCtrl() = default;
    TCommandCtrl(const TCommandCtrl&) = delete;
    TCommandCtrl& operator=(const TCommandCtrl&) = delete;

    void SetBookName(const std::string& name);
    void SetPageName(const std::string& name);
    // The page's lines may have changed by other means (a new or reloaded document).
    void Invalidate();

    int32_t GetCount();
    bool GetCommand(int32_t i, TZorbelCommand& command);
    bool AddCommand(const TZorbelCommand& command);
    bool InsertCommand(int32_t i, const TZorbelCommand& command);
    bool SetCommand(int32_t i, const TZorbelCommand& command);
    bool DeleteCommand(int32_t i);

    void ClearClipboard();
    int32_t GetClipboardCount() const;
    void CopyToClipboard(int32_t i);
    void PasteBefore(int32_t i);
    void PasteAtEnd();

    // The one-line description the editor's command list shows (defined with the one-line text).
    std::string CommandToText(const TZorbelCommand& command) const;

    static int32_t KeywordToType(const std::string& line);
    static std::string TypeToKeyword(int32_t type);
    void Make_CommandCache();
    // The depth of a command of this type; level is the running level of the page.
    static int32_t NestLevel(int32_t type, int32_t& level);
    int32_t GetCommandDepth(int32_t i);

    TZorbelFile* File = nullptr;  // not owned
    plat::TStringList Clipboard;
    bool Modified = false;
    std::string BookName;
    std::string PageName;
    bool CacheDirty = true;
    std::array<TCommandCacheEntry, kMaxCommands> Cache{};
    int32_t CacheCount = 0;

private:
    void EnsureCache();
    bool InRange(int32_t i);
    int32_t FirstLine(int32_t i) const;
    void InsertLines(int32_t at, const TZorbelCommand& command);
    void Changed();
};

}  // namespace core

#endif
