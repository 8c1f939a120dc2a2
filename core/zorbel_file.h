// The document (.zf3): the whole file as code-page-932 lines, an index of its tagged blocks
// (head, book, page) rebuilt from the tag lines, and a one-entry lookup cache so that a run of
// single-line edits on one block needs no index build.
#ifndef CORE_ZORBEL_FILE_H
#define CORE_ZORBEL_FILE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace plat {
class TStream;
}

namespace core {

// Line kinds, found from a line's trimmed text.
constexpr int kLineContent = -1;
constexpr int kLineUnknownTag = 0;
constexpr int kLineHeadStart = 3;
constexpr int kLineHeadEnd = 4;
constexpr int kLineBookStart = 5;
constexpr int kLineBookEnd = 6;
constexpr int kLinePageStart = 7;
constexpr int kLinePageEnd = 8;

class TZorbelFile {
public:
    TZorbelFile();
    ~TZorbelFile();
    TZorbelFile(const TZorbelFile&) = delete;
    TZorbelFile& operator=(const TZorbelFile&) = delete;

    // --- whole document ---
    // Only the two header lines.
    void Clear();
    // The header lines plus the empty start book "スタートブック" with its page "スタートページ".
    void New();
    // Raise plat::EFOpenError / EReadError when the file cannot be read; Lines then stay as they were.
    void LoadFromFile(const std::filesystem::path& path);
    // Reads the stream from position 0.
    void LoadFromStream(plat::TStream& stream);
    // Writes through a temporary file renamed over the old one, so a failed save leaves the old
    // file whole; raises plat::EFCreateError when the file could not be written.
    void SaveToFile(const std::filesystem::path& path) const;
    // Writes at the stream's current position; raises plat::EWriteError on a short write.
    void SaveToStream(plat::TStream& stream) const;

    // --- head blocks (keys match exactly, from the first byte of the line) ---
    std::string ReadString(const std::string& head, const std::string& key, const std::string& def);
    int32_t ReadInteger(const std::string& head, const std::string& key, int32_t def);
    bool ReadBool(const std::string& head, const std::string& key, bool def);
    // Creates the head block at the end of the document when it is missing.
    void WriteString(const std::string& head, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& head, const std::string& key, int32_t value);
    void WriteBool(const std::string& head, const std::string& key, bool value);
    void DeleteKey(const std::string& head, const std::string& key);
    void GetHeadKeys(const std::string& head, plat::TStringList& list);
    void AddHead(const std::string& name);

    // --- books and pages (refusals show their message box) ---
    void AddBook(const std::string& name);
    void AddPage(const std::string& book, const std::string& page);
    void DeleteBook(const std::string& name);
    void DeletePage(const std::string& book, const std::string& page);
    bool RenameBook(const std::string& oldName, const std::string& newName);
    bool RenamePage(const std::string& book, const std::string& oldName, const std::string& newName);
    // A missing anchor gives false and leaves the document as it was; a missing moved block
    // changes nothing and gives true.
    bool MoveBook(const std::string& anchor, const std::string& moved, bool before);
    bool MovePage(const std::string& destBook, const std::string& destPage, const std::string& srcBook,
                  const std::string& srcPage, bool before);
    bool BookExists(const std::string& name);
    bool PageExists(const std::string& book, const std::string& page);
    void GetBookList(plat::TStringList& list);
    void GetPageList(const std::string& book, plat::TStringList& list);
    // Appends the book's lines, both tags included; false when the book is missing.
    bool GetBookLines(const std::string& book, plat::TStringList& list);
    void ImportBook(const std::string& name, TZorbelFile& other);

    // --- lines of a page (i counted from 0 after the start tag; an i outside the page reads as
    // empty text and changes nothing) ---
    int32_t GetCommandLineCount(const std::string& book, const std::string& page);
    std::string GetCommandLine(const std::string& book, const std::string& page, int32_t i);
    void InsertCommandLine(const std::string& book, const std::string& page, int32_t i, const std::string& text);
    // The document line number the new line got, -1 when the page is missing.
    int32_t AppendCommandLine(const std::string& book, const std::string& page, const std::string& text);
    void DeleteCommandLine(const std::string& book, const std::string& page, int32_t i);

    // --- lookups: start and end are the line numbers of the block's tags ---
    bool FindHead(const std::string& head, int32_t& start, int32_t& end);
    bool FindBook(const std::string& book, int32_t& start, int32_t& end);
    bool FindPage(const std::string& book, const std::string& page, int32_t& start, int32_t& end);
    bool FindBlock(const std::string& key, int32_t& start, int32_t& end);
    bool SearchIndex(const std::string& key, int32_t& start, int32_t& end);
    // False when a damaged line stopped the build (its message was shown).
    bool BuildIndex();

    // --- line helpers ---
    static int GetLineKind(std::string_view line);
    // The block name of an untrimmed start tag line.
    static std::string GetTagValue(std::string_view line);
    static std::string Unquote(std::string_view text);
    static std::string MakeTag(int kind, const std::string& name);
    static bool StrToBool(const std::string& text, bool def);
    static std::string BoolToStr(bool value);

    // --- state, kept in plain fields ---
    plat::TStringList Lines;
    plat::TStringList Index;
    bool IndexStale = true;
    // What the last index build found damaged, as the message of its kind: the line that stopped
    // it, or a block still open at the end of the document (a cut file), which the build passes
    // without a box. Empty while every block is whole.
    std::string Damage;
    // The last build stopped at a damaged line: blocks past it cannot be reached.
    bool IndexStopped = false;
    // Builds show no box for damage: the program reports Damage once itself, instead of a box
    // at every lookup that builds the index again.
    bool QuietDamage = false;
    std::string CacheKey;
    int32_t CacheStart = -1;
    int32_t CacheEnd = -1;

private:
    void ClearCache();
    int32_t FindKeyLine(int32_t start, int32_t end, const std::string& key) const;
    void Rebuild();
    void DeleteBlockAt(int32_t start, int endKind);
    bool MoveBlock(const std::string& movedKey, const std::string& anchorKey, bool before);
};

}  // namespace core

#endif
