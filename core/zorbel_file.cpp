/*
 * Keeps a document of header lines and tagged blocks as a list of lines: head blocks of key=value
 * settings, and book blocks holding page blocks of command lines. BuildIndex scans the lines into
 * Index, one "key start,end" entry per closed block. FindBlock answers lookups from a one-entry
 * cache, then from that index, rebuilding it first whenever IndexStale is set. Edits inside a
 * found block insert or delete lines, shift CacheEnd to match and mark the index stale, while
 * edits that add, delete, rename or move blocks call Rebuild. A build that meets an unknown tag or
 * an unbalanced block stops, records Damage and leaves IndexStale set, so the next lookup that
 * misses the cache tries again.
 */
#include "core/zorbel_file.h"

#include <vector>

#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace core {

namespace {

// The two lines every cleared document starts with; their first byte is "/", so the index takes
// them as content.
const char* const kHeaderLine0 = "/// Game Creative Tool - Quillery Third -";
const char* const kHeaderLine1 = "/// Edit this file with Quillery; hand edits may break its blocks.";

// Shows a modal message with only an OK button; the kind defaults to an error.
void ErrorBox(const std::string& text, plat::MsgKind kind = plat::MsgKind::Error) {
    plat::Dialogs().MessageDlg(text, kind, plat::mbOK);
}

// "=", ">", "\"", ":", "/" and "," lie below 0x40, so they are never the second byte of a
// double-byte character and a plain byte search finds only the real ones.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Fixed damage text followed by the English block label in square brackets, the form of every
// unbalanced-block error of BuildIndex.
std::string BlockMessage(const char* which) {
    return plat::J("ファイルが破損しています\r\n[") + which + "]";
}

// The index looks at every line of the document, and most are commands: a first byte that is
// neither blank (0x20 and below, as trimming takes them) nor "<" makes a line content untrimmed.
inline bool IsPlainContent(std::string_view line) {
    return !line.empty() && static_cast<unsigned char>(line[0]) > 0x20 && line[0] != '<';
}

// Index keys: book "A" gives "A:", its page "p" gives "A/p:" and head "A" gives "A/:". Every key
// ends in ":", so a book's key never prefixes the entries of its pages.
std::string HeadKey(const std::string& head) { return head + "/:"; }
std::string BookKey(const std::string& book) { return book + ":"; }
std::string PageKey(const std::string& book, const std::string& page) { return book + "/" + page + ":"; }

}  // namespace

// Starts as the two header lines with a built, empty index.
TZorbelFile::TZorbelFile() { Clear(); }

TZorbelFile::~TZorbelFile() = default;

// ---------------------------------------------------------------- whole document

void TZorbelFile::ClearCache() {
    // An empty key never hits, because FindBlock checks for one before comparing.
    CacheKey.clear();
    CacheStart = -1;
    CacheEnd = -1;
}

void TZorbelFile::Clear() {
    // Marked stale and uncached first, so nothing points into the old lines; the header-only lines
    // then build without error.
    IndexStale = true;
    ClearCache();
    Lines.Clear();
    Lines.Add(kHeaderLine0);
    Lines.Add(kHeaderLine1);
    BuildIndex();
}

void TZorbelFile::New() {
    Clear();
    // A new document holds one empty page inside one book, each start tag followed by its end tag.
    Lines.Add(MakeTag(kLineBookStart, plat::J("スタートブック")));
    Lines.Add(MakeTag(kLinePageStart, plat::J("スタートページ")));
    Lines.Add(MakeTag(kLinePageEnd, ""));
    Lines.Add(MakeTag(kLineBookEnd, ""));
    BuildIndex();
}

void TZorbelFile::LoadFromFile(const std::filesystem::path& path) {
    // Cleared before loading: if loading raises, Lines keep their old content, the index stays
    // marked stale and the next lookup rebuilds it over them.
    IndexStale = true;
    ClearCache();
    plat::TStringList loaded;
    loaded.LoadFromFile(path);  // raises before Lines are touched
    Lines = std::move(loaded);
    BuildIndex();
}

void TZorbelFile::LoadFromStream(plat::TStream& stream) {
    IndexStale = true;
    ClearCache();
    plat::TStringList loaded;
    // Rewound first, so the whole stream is read whatever position it was left at.
    stream.SetPosition(0);
    loaded.LoadFromStream(stream);
    Lines = std::move(loaded);
    BuildIndex();
}

void TZorbelFile::SaveToFile(const std::filesystem::path& path) const {
    // The list writes through a temporary file renamed over the old one, so a failed save keeps it.
    Lines.SaveToFile(path);
}

void TZorbelFile::SaveToStream(plat::TStream& stream) const { Lines.SaveToStream(stream); }

// ---------------------------------------------------------------- line helpers

int TZorbelFile::GetLineKind(std::string_view line) {
    // Fast path for the common command line; only lines that may be tags get trimmed.
    if (IsPlainContent(line)) return kLineContent;
    // Trimmed without a copy.
    const std::string_view t = plat::TrimmedView(line);
    if (t.empty() || t[0] != '<') return kLineContent;
    // "<Head="cfg">" has "Head" before its "=", a head start. The word is everything between "<"
    // and the first "=" in the line, so any other word there is an unknown tag.
    const size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
        const std::string_view word = t.substr(1, eq - 1);
        if (word == "Head") return kLineHeadStart;
        if (word == "Book") return kLineBookStart;
        if (word == "Page") return kLinePageStart;
        return kLineUnknownTag;
    }
    // "<Book End>" has no "=" and its first blank at offset 5, so the word is "Book": a book end,
    // as "<Book x>" would be. A "<" line with neither "=" nor a blank gives an empty word, an
    // unknown tag.
    const size_t blank = t.find(' ');
    const std::string_view word = blank == std::string_view::npos ? std::string_view() : t.substr(1, blank - 1);
    if (word == "Head") return kLineHeadEnd;
    if (word == "Book") return kLineBookEnd;
    if (word == "Page") return kLinePageEnd;
    return kLineUnknownTag;
}

std::string TZorbelFile::GetTagValue(std::string_view line) {
    // The value lies between the first "=" and the next ">": "<Book="Intro">" gives Intro. A line
    // without either gives an empty string, and a name holding ">" is cut there.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    const size_t close = line.find('>', eq + 1);
    if (close == std::string_view::npos) return {};
    return Unquote(line.substr(eq + 1, close - eq - 1));
}

// With no quote the text is kept whole, with one quote everything after it, else what lies between
// the first two.
std::string TZorbelFile::Unquote(std::string_view text) {
    const size_t open = text.find('"');
    if (open == std::string_view::npos) return std::string(text);
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::string(text.substr(open + 1));
    return std::string(text.substr(open + 1, close - open - 1));
}

// Any other kind gives an "<Unknown=...>" line, which GetLineKind reads as an unknown tag, so the
// index build stops on it.
std::string TZorbelFile::MakeTag(int kind, const std::string& name) {
    switch (kind) {
        case kLineHeadStart: return "<Head=\"" + name + "\">";
        case kLineHeadEnd: return "<Head End>";
        case kLineBookStart: return "<Book=\"" + name + "\">";
        case kLineBookEnd: return "<Book End>";
        case kLinePageStart: return "<Page=\"" + name + "\">";
        case kLinePageEnd: return "<Page End>";
        default: return "<Unknown=\"" + name + "\">";
    }
}

// Any integer other than 0 is true; text that is not an integer gives def.
bool TZorbelFile::StrToBool(const std::string& text, bool def) {
    return plat::StrToIntDef(text, def ? 1 : 0) != 0;
}

std::string TZorbelFile::BoolToStr(bool value) { return value ? "1" : "0"; }

// ---------------------------------------------------------------- index and lookups

bool TZorbelFile::BuildIndex() {
    // Per kind, the line where the open block started (-1 when none is open) and its name.
    struct Slot {
        int32_t start = -1;
        std::string name;
    };
    struct KindInfo {
        const char* missClose;
        const char* missStart;
    };
    // Slot 0 is head, 1 book, 2 page.
    Slot slots[3];  // head, book, page
    const KindInfo info[3] = {
        {"Header block miss close flag", "Header block miss start flag"},
        {"Book block miss close flag", "Book block miss start flag"},
        {"Page block miss close flag", "Page block miss start flag"},
    };
    // Every failure goes through here: Damage and IndexStopped record it and IndexStale keeps its
    // value. Entries added before the failure stay in Index.
    const auto stop = [this](const std::string& message) {
        Damage = message;
        IndexStopped = true;
        if (!QuietDamage) ErrorBox(message);
        return false;
    };

    // Entries are added as blocks close, so a page's entry comes before its book's and books
    // follow document order.
    Index.Clear();
    for (int32_t i = 0; i < Lines.Count(); ++i) {
        const std::string_view line = Lines.View(i);
        if (IsPlainContent(line)) continue;
        const int kind = GetLineKind(line);
        if (kind == kLineContent) continue;
        if (kind == kLineUnknownTag)
            return stop(plat::J("ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n") +
                        std::string(line));
        // Relies on the six tag kinds being consecutive from kLineHeadStart, a start then its end
        // for head, book and page. An offset of 3 is slot 1, the book, and being odd, an end.
        const int slot = (kind - kLineHeadStart) / 2;
        Slot& open = slots[slot];
        const bool isStart = (kind - kLineHeadStart) % 2 == 0;
        if (isStart) {
            // A second start of one kind while that kind is open means the first was never closed;
            // a page start outside a book is not checked, as books use another slot.
            if (open.start >= 0) return stop(BlockMessage(info[slot].missClose));
            open.start = i;
            open.name = GetTagValue(line);
            continue;
        }
        if (open.start < 0) return stop(BlockMessage(info[slot].missStart));
        // A page's key takes the name of the book opened most recently, which stays in slots[1]
        // after that book closes.
        std::string key;
        if (kind == kLineHeadEnd) key = HeadKey(open.name);
        else if (kind == kLineBookEnd) key = BookKey(open.name);
        else key = PageKey(slots[1].name, open.name);
        Index.Add(key + plat::IntToStr(open.start) + "," + plat::IntToStr(i));
        open.start = -1;
    }
    // A block opened last and never closed: the file was cut there.
    Damage.clear();
    // Blocks still open at the end: the one with the highest start line names the damage. With a
    // book open at 5 and a page at 8, Damage names the page; with none open every start is -1 and
    // Damage stays empty. This does not stop the build.
    int32_t lastOpen = -1;
    for (int slot = 0; slot < 3; ++slot) {
        if (slots[slot].start <= lastOpen) continue;
        lastOpen = slots[slot].start;
        Damage = BlockMessage(info[slot].missClose);
    }
    // Success clears the cache too, since its lines may have moved.
    IndexStopped = false;
    ClearCache();
    IndexStale = false;
    return true;
}

bool TZorbelFile::SearchIndex(const std::string& key, int32_t& start, int32_t& end) {
    // The first entry starting with the key decides; if its numbers do not parse or are negative,
    // the search fails without looking further.
    for (int i = 0; i < Index.Count(); ++i) {
        const std::string& entry = Index[i];
        if (!StartsWith(entry, key)) continue;
        const std::string rest = entry.substr(key.size());
        const size_t comma = rest.find(',');
        if (rest.empty() || comma == std::string::npos) return false;
        int32_t s = 0;
        int32_t e = 0;
        if (!plat::TryStrToInt(rest.substr(0, comma), s) || !plat::TryStrToInt(rest.substr(comma + 1), e)) return false;
        if (s < 0 || e < 0) return false;
        start = s;
        end = e;
        return true;
    }
    return false;
}

bool TZorbelFile::FindBlock(const std::string& key, int32_t& start, int32_t& end) {
    // A hit skips the stale check: edits inside the cached block shift CacheEnd to match, so its
    // numbers stay right while the rest of the index waits for a rebuild.
    if (!CacheKey.empty() && key == CacheKey) {
        start = CacheStart;
        end = CacheEnd;
        return true;
    }
    // Rebuilt only on a cache miss.
    if (IndexStale) BuildIndex();
    int32_t s = 0;
    int32_t e = 0;
    if (!SearchIndex(key, s, e)) return false;
    // Entries come from a build over the current lines; this guards the line accesses that follow.
    if (s >= e || e >= Lines.Count()) return false;
    CacheKey = key;
    CacheStart = start = s;
    CacheEnd = end = e;
    return true;
}

bool TZorbelFile::FindHead(const std::string& head, int32_t& start, int32_t& end) {
    return FindBlock(HeadKey(head), start, end);
}

bool TZorbelFile::FindBook(const std::string& book, int32_t& start, int32_t& end) {
    return FindBlock(BookKey(book), start, end);
}

bool TZorbelFile::FindPage(const std::string& book, const std::string& page, int32_t& start, int32_t& end) {
    return FindBlock(PageKey(book, page), start, end);
}

// ---------------------------------------------------------------- head blocks

int32_t TZorbelFile::FindKeyLine(int32_t start, int32_t end, const std::string& key) const {
    // Only lines strictly inside the block are searched; the "=" makes key "a" miss a line "ab=1".
    // The first matching line wins.
    const std::string prefix = key + "=";
    for (int32_t j = start + 1; j < end; ++j)
        if (StartsWith(Lines.View(j), prefix)) return j;
    return -1;
}

std::string TZorbelFile::ReadString(const std::string& head, const std::string& key, const std::string& def) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindHead(head, start, end)) return def;
    const int32_t j = FindKeyLine(start, end, key);
    if (j < 0) return def;
    // Everything after "key=", untrimmed.
    return std::string(Lines.View(j).substr(key.size() + 1));
}

int32_t TZorbelFile::ReadInteger(const std::string& head, const std::string& key, int32_t def) {
    // The default travels as text, so a missing key and a value that is not a number both give
    // def.
    return plat::StrToIntDef(ReadString(head, key, plat::IntToStr(def)), def);
}

bool TZorbelFile::ReadBool(const std::string& head, const std::string& key, bool def) {
    return StrToBool(ReadString(head, key, BoolToStr(def)), def);
}

void TZorbelFile::WriteString(const std::string& head, const std::string& key, const std::string& value) {
    int32_t start = 0;
    int32_t end = 0;
    // IndexStale still being set after the lookup means the build inside it just failed.
    if (!FindHead(head, start, end)) {
        // A document whose index cannot be built would only gather empty blocks here.
        if (IndexStale) return;
        // The new head is appended after everything else, and the lookup repeated, which also
        // caches it.
        AddHead(head);
        if (!FindHead(head, start, end)) return;
    }
    const std::string line = key + "=" + value;
    const int32_t j = FindKeyLine(start, end, key);
    if (j >= 0) {
        Lines.SetString(j, line);
        return;
    }
    // Inserted just above "<Head End>", which moves to end + 1; the head found above is the cached
    // block, so CacheEnd follows it.
    Lines.Insert(end, line);
    ++CacheEnd;
    IndexStale = true;
}

void TZorbelFile::WriteInteger(const std::string& head, const std::string& key, int32_t value) {
    WriteString(head, key, plat::IntToStr(value));
}

void TZorbelFile::WriteBool(const std::string& head, const std::string& key, bool value) {
    WriteString(head, key, BoolToStr(value));
}

void TZorbelFile::DeleteKey(const std::string& head, const std::string& key) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindHead(head, start, end)) return;
    const int32_t j = FindKeyLine(start, end, key);
    if (j < 0) return;
    // The head found above is the cached block, so its end moves up one with the deleted line.
    Lines.Delete(j);
    --CacheEnd;
    IndexStale = true;
}

void TZorbelFile::GetHeadKeys(const std::string& head, plat::TStringList& list) {
    list.Clear();
    int32_t start = 0;
    int32_t end = 0;
    if (!FindHead(head, start, end)) return;
    for (int32_t j = start + 1; j < end; ++j) {
        const std::string_view line = Lines.View(j);
        const size_t eq = line.find('=');
        // Comment lines starting "//" and lines without "=" are skipped; a key written twice is
        // listed twice.
        if (StartsWith(line, "//") || eq == std::string_view::npos) continue;
        list.Add(std::string(line.substr(0, eq)));
    }
}

void TZorbelFile::AddHead(const std::string& name) {
    // Appended at the end of the document.
    Lines.Add(MakeTag(kLineHeadStart, name));
    Lines.Add(MakeTag(kLineHeadEnd, ""));
    Rebuild();
}

// ---------------------------------------------------------------- books and pages

void TZorbelFile::Rebuild() {
    // Line numbers moved: a failed build must not leave an old cache entry or a fresh-looking index.
    ClearCache();
    IndexStale = true;
    BuildIndex();
}

void TZorbelFile::AddBook(const std::string& name) {
    if (BookExists(name)) {
        ErrorBox(plat::J("ブック名が重複しています"));
        return;
    }
    // Appended at the end of the document, after the duplicate check against the book list.
    Lines.Add(MakeTag(kLineBookStart, name));
    Lines.Add(MakeTag(kLineBookEnd, ""));
    Rebuild();
}

void TZorbelFile::AddPage(const std::string& book, const std::string& page) {
    if (PageExists(book, page)) {
        ErrorBox(plat::J("ページ名が重複しています"));
        return;
    }
    int32_t start = 0;
    int32_t end = 0;
    if (FindBook(book, start, end)) {
        // Both inserts go at the book's end line, so the second lands above the first: page start,
        // page end, then "<Book End>". A book that is not found gets nothing, but the index is
        // still rebuilt.
        Lines.Insert(end, MakeTag(kLinePageEnd, ""));
        Lines.Insert(end, MakeTag(kLinePageStart, page));
    }
    Rebuild();
}

void TZorbelFile::DeleteBlockAt(int32_t start, int endKind) {
    // Deletes from start through the first line of endKind, so a book's pages go with it; with no
    // such line it deletes to the end of the document.
    while (start < Lines.Count()) {
        const int kind = GetLineKind(Lines.View(start));
        Lines.Delete(start);
        if (kind == endKind) break;
    }
}

void TZorbelFile::DeleteBook(const std::string& name) {
    int32_t start = 0;
    int32_t end = 0;
    if (FindBook(name, start, end)) DeleteBlockAt(start, kLineBookEnd);
    Rebuild();
}

void TZorbelFile::DeletePage(const std::string& book, const std::string& page) {
    int32_t start = 0;
    int32_t end = 0;
    if (FindPage(book, page, start, end)) DeleteBlockAt(start, kLinePageEnd);
    Rebuild();
}

bool TZorbelFile::RenameBook(const std::string& oldName, const std::string& newName) {
    if (BookExists(newName)) {
        ErrorBox(plat::J("指定されたブック名はすでに使用されてます"));
        return false;
    }
    int32_t start = 0;
    int32_t end = 0;
    // Only the start line changes; the rebuild gives the book and its pages new keys, as page keys
    // take the enclosing book's name. True is returned even when oldName is not found.
    if (FindBook(oldName, start, end)) Lines.SetString(start, MakeTag(kLineBookStart, newName));
    Rebuild();
    return true;
}

bool TZorbelFile::RenamePage(const std::string& book, const std::string& oldName, const std::string& newName) {
    if (PageExists(book, newName)) {
        ErrorBox(plat::J("指定されたページ名はすでに使用されてます"));
        return false;
    }
    int32_t start = 0;
    int32_t end = 0;
    if (FindPage(book, oldName, start, end)) Lines.SetString(start, MakeTag(kLinePageStart, newName));
    Rebuild();
    return true;
}

bool TZorbelFile::MoveBlock(const std::string& movedKey, const std::string& anchorKey, bool before) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindBlock(movedKey, start, end)) return true;
    std::vector<std::string> taken;  // last line first
    // Each line is copied before its delete, since a view into the list does not outlast the
    // change; going from the last line back keeps the lines still to take at their numbers.
    for (int32_t j = end; j >= start; --j) {
        taken.emplace_back(Lines.View(j));
        Lines.Delete(j);
    }
    Rebuild();
    // The anchor is found only now, so that a move within one book sees the shifted lines.
    int32_t aStart = 0;
    int32_t aEnd = 0;
    const bool anchored = FindBlock(anchorKey, aStart, aEnd);
    // With no anchor the block goes back where it was; otherwise above the anchor's start or just
    // below its end.
    const int32_t at = !anchored ? start : (before ? aStart : aEnd + 1);
    // Inserting each line at one place reverses the taken order back: C, B, A taken from A, B, C
    // come out as A, B, C.
    for (const std::string& line : taken) Lines.Insert(at, line);
    Rebuild();
    // Also true when the moved block was not found.
    return anchored;
}

bool TZorbelFile::MoveBook(const std::string& anchor, const std::string& moved, bool before) {
    if (anchor == moved) {
        ErrorBox(plat::J("移動先と移動元のブックが同じです\n移動することはできません"));
        return false;
    }
    return MoveBlock(BookKey(moved), BookKey(anchor), before);
}

bool TZorbelFile::MovePage(const std::string& destBook, const std::string& destPage, const std::string& srcBook,
                           const std::string& srcPage, bool before) {
    if (destBook == srcBook && destPage == srcPage) {
        ErrorBox(plat::J("移動先と移動元のページが同じです\n移動することはできません"));
        return false;
    }
    // A page of that name in the other book would give two blocks one key; within one book the
    // names already differ.
    if (destBook != srcBook && PageExists(destBook, srcPage)) {
        ErrorBox(plat::J("移動先のブックに同名のページが存在します\n移動することはできません"), plat::MsgKind::Warning);
        return false;
    }
    return MoveBlock(PageKey(srcBook, srcPage), PageKey(destBook, destPage), before);
}

void TZorbelFile::GetBookList(plat::TStringList& list) {
    list.Clear();
    if (IndexStale) BuildIndex();
    for (int i = 0; i < Index.Count(); ++i) {
        const std::string& entry = Index[i];
        // The part before the first ":"; head entries ("A/:") and page entries ("A/p:") hold a "/"
        // and are left out.
        const std::string name = entry.substr(0, entry.find(':'));
        if (name.find('/') == std::string::npos) list.Add(name);
    }
}

void TZorbelFile::GetPageList(const std::string& book, plat::TStringList& list) {
    list.Clear();
    if (IndexStale) BuildIndex();
    const std::string prefix = book + "/";
    for (int i = 0; i < Index.Count(); ++i) {
        const std::string& entry = Index[i];
        if (!StartsWith(entry, prefix)) continue;
        const size_t colon = entry.find(':', prefix.size());
        const std::string name = entry.substr(prefix.size(), colon == std::string::npos ? std::string::npos
                                                                                         : colon - prefix.size());
        // A head named like the book has the entry "book/:", which gives an empty name here.
        if (!name.empty()) list.Add(name);
    }
}

bool TZorbelFile::BookExists(const std::string& name) {
    plat::TStringList list;
    GetBookList(list);
    // Each check builds the whole list, a full pass over the index.
    for (const std::string& book : list.Lines())
        if (book == name) return true;
    return false;
}

bool TZorbelFile::PageExists(const std::string& book, const std::string& page) {
    plat::TStringList list;
    GetPageList(book, list);
    for (const std::string& name : list.Lines())
        if (name == page) return true;
    return false;
}

bool TZorbelFile::GetBookLines(const std::string& book, plat::TStringList& list) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindBook(book, start, end)) return false;
    // Copies the book from its start tag to its end tag inclusive, after whatever the list already
    // holds.
    for (int32_t j = start; j <= end; ++j) list.Add(std::string(Lines.View(j)));
    return true;
}

void TZorbelFile::ImportBook(const std::string& name, TZorbelFile& other) {
    // Only a book missing here and present in other is copied; it goes at the end of this
    // document.
    if (BookExists(name) || !other.BookExists(name)) return;
    plat::TStringList book;
    if (!other.GetBookLines(name, book)) return;
    Lines.AddStrings(book);
    Rebuild();
}

// ---------------------------------------------------------------- lines of a page

int32_t TZorbelFile::GetCommandLineCount(const std::string& book, const std::string& page) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindPage(book, page, start, end)) return 0;
    return end - start - 1;
}

std::string TZorbelFile::GetCommandLine(const std::string& book, const std::string& page, int32_t i) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindPage(book, page, start, end) || i < 0 || i >= end - start - 1) return {};
    // Index i counts from 0 on the line after the page start tag.
    return std::string(Lines.View(start + 1 + i));
}

void TZorbelFile::InsertCommandLine(const std::string& book, const std::string& page, int32_t i,
                                    const std::string& text) {
    int32_t start = 0;
    int32_t end = 0;
    // i may equal the count, which inserts just above "<Page End>".
    if (!FindPage(book, page, start, end) || i < 0 || i > end - start - 1) return;
    Lines.Insert(start + 1 + i, text);
    ++CacheEnd;
    IndexStale = true;
}

int32_t TZorbelFile::AppendCommandLine(const std::string& book, const std::string& page, const std::string& text) {
    int32_t start = 0;
    int32_t end = 0;
    if (!FindPage(book, page, start, end)) return -1;
    // The text takes the end tag's old line, the number returned; the end tag and CacheEnd move
    // down one.
    Lines.Insert(end, text);
    ++CacheEnd;
    IndexStale = true;
    return end;
}

void TZorbelFile::DeleteCommandLine(const std::string& book, const std::string& page, int32_t i) {
    int32_t start = 0;
    int32_t end = 0;
    // Only lines inside the page can go; the tags are never deleted here.
    if (!FindPage(book, page, start, end) || i < 0 || i >= end - start - 1) return;
    Lines.Delete(start + 1 + i);
    --CacheEnd;
    IndexStale = true;
}

}  // namespace core
