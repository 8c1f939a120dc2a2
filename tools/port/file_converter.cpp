#include "tools/port/file_converter.h"

#include <cerrno>
#include <exception>
#include <map>
#include <set>
#include <span>
#include <system_error>
#include <utility>

#include "core/archive/sfileex.h"
#include "core/head_keys.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/streams.h"
#include "tools/port/Cmdconv.h"
#include "tools/port/Zsf_repair.h"

namespace tools::port {

namespace fs = std::filesystem;
using plat::J;

namespace {

constexpr char kPackageId[] = "QY3PKG";
constexpr char kOldPackageStart[] = "OQY95";
constexpr char kScriptStart[] = "///";
constexpr char kScriptEntry[] = "Zorbel.zsf";
constexpr char kDocumentEntry[] = "zorbel.zf3";

// The cause already went to the log; the package is abandoned.
struct TAbandoned {};

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

// Only ASCII letters fold; ext is ASCII, so no other byte of the host name can match it.
bool SameExtension(const fs::path& path, const char* ext) { return plat::SameText(path.extension().native(), ext); }


QString Cause(int error) { return plat::ToQ(J("  原因：")) + plat::SystemErrorText(error); }

}  // namespace

TFileConverter::TFileConverter(LogFunction log) : log_(std::move(log)) {}

void TFileConverter::Log(const std::string& line) const {
    if (log_) log_(plat::ToQ(line));
}

void TFileConverter::Log(const QString& line) const {
    if (log_) log_(line);
}

bool TFileConverter::IsConvertible(const fs::path& path) {
    return SameExtension(path, ".zsf") || SameExtension(path, ".zpf");
}

fs::path TFileConverter::OutputPath(const fs::path& source, bool package) {
    fs::path output = source;
    return output.replace_extension(package ? ".zp3" : ".zf3");
}

// ---------------------------------------------------------------- the whole conversion

bool TFileConverter::ConvertFile(const fs::path& path) {
    if (!IsConvertible(path)) {
        Log(J("コンバートできるファイルは.zsf/.zpfファイルのみです"));
        return false;
    }
    // Whatever happens below, the next file is judged by its own content.
    struct TCloser {
        TFileConverter& converter;
        ~TCloser() { converter.CloseSourcePackage(); }
    } const closer{*this};
    CloseSourcePackage();
    try {
        if (!LoadScript(path) || !ConvertToDocument()) return false;
        const bool package = SourcePackageOpen();
        const fs::path output = OutputPath(path, package);
        // A link from the output's name to the source must not let the source be replaced.
        if (SameFile(path, output)) {
            Log(J("エラー：コンバート元と同じファイルには出力できません"));
            return false;
        }
        if (!package) WriteDocument(output);
        else if (!RebuildPackage(output)) return false;
        if (warnedLines_ > 0) Log(J("警告のあった行：") + plat::IntToStr(warnedLines_) + J("行"));
        return true;
    } catch (const std::exception& e) {
        Log(plat::ToQ(J("エラー：")) + plat::ShownError(e));
        return false;
    }
}

// ---------------------------------------------------------------- reading

bool TFileConverter::LoadScript(const fs::path& path) {
    const QString name = plat::ShownPath(path.filename());
    if (!plat::FileExists(path)) {
        Log(name + plat::ToQ(J(" が見つかりません")));
        return false;
    }
    Log(" ");
    Log(name + plat::ToQ(J(" をコンバートします")));
    plat::TStringList lines;
    // The content decides, not the extension.
    if (core::SFileEx_FileStartsWith(path, kOldPackageStart)) {
        if (!ReadPackageScript(path, lines)) return false;
    } else if (core::SFileEx_FileStartsWith(path, kScriptStart)) {
        lines.LoadFromFile(path);
    } else {
        Log(J("ファイルのヘッダＩＤが違います"));
        return false;
    }
    Log(J("ブロック構造の破損チェック／修復中"));
    return LoadLines(std::move(lines));
}

bool TFileConverter::ReadPackageScript(const fs::path& path, plat::TStringList& lines) {
    if (!SFile8_OpenReader(path, SourcePackage)) {
        Log(plat::ToQ(J("エラー：")) + plat::ShownPath(path.filename()) + plat::ToQ(J(" は壊れているため読み込めません")));
        return false;
    }
    // Without its script a package would convert into one whose document has no books at all.
    const SatchelOldIndexRecord* script = SFile8_FindEntryRecord(SourcePackage, kScriptEntry);
    if (!script) {
        Log(J("エラー：パッケージにZorbel.zsfがありません"));
        return false;
    }
    if (script->Flags1 & kSFile8Compressed) {
        Log(J("エラー：Zorbel.zsfが圧縮されているため読み込めません"));
        return false;
    }
    plat::TMemoryStream stream;
    if (!SFile8_ExtractEntryToStream(stream, kScriptEntry, SourcePackage)) {
        Log(J("エラー：Zorbel.zsfを読み込めません"));
        return false;
    }
    if (stream.Size() < 3 || std::string(stream.Memory(), 3) != kScriptStart) {
        Log(J("エラー：Zorbel.zsfのヘッダＩＤが違います"));
        return false;
    }
    stream.SetPosition(0);
    lines.LoadFromStream(stream);
    return true;
}

bool TFileConverter::LoadLines(plat::TStringList lines) {
    plat::TStringList repaired = RepairBookBlocks(std::move(lines), &fileLines_);
    // The document's index would refuse such a structure in a message box; here it is a log
    // line, and nothing is converted.
    const int32_t broken = FindBrokenBlock(repaired);
    if (broken >= 0) {
        Log(J("エラー：ブロック構造が壊れているためコンバートできません（") +
            plat::IntToStr(fileLines_[static_cast<size_t>(broken)]) + J("行目）"));
        return false;
    }
    ZorbelFile.Lines = std::move(repaired);
    Document.Clear();
    // The checked structure indexes without a word; the index is built at the first lookup.
    ZorbelFile.IndexStale = true;
    ZorbelFile.CacheKey.clear();
    return true;
}

void TFileConverter::CloseSourcePackage() {
    if (SourcePackageOpen()) SFile8_CloseReader(SourcePackage);
}

// ---------------------------------------------------------------- conversion

bool TFileConverter::ConvertCommands() {
    ConvertToDocument();
    plat::TStringList lines;
    Document.AppendTo(lines);
    ZorbelFile.Lines = std::move(lines);
    // The index and the lookup cache follow on the next lookup.
    ZorbelFile.IndexStale = true;
    ZorbelFile.CacheKey.clear();
    return true;
}

bool TFileConverter::ConvertToDocument() {
    // Made once, not for every page; a page's own log line is built only when there is a log.
    static const std::string kWarning = J("警告：");
    static const std::string kSlash = J("／");
    static const std::string kConverting = J(" をコマンドコンバート中");
    TCommandConvert convert;
    const plat::TStringList& in = ZorbelFile.Lines;
    const auto fileLine = [this](int32_t i) {
        return plat::IntToStr(static_cast<size_t>(i) < fileLines_.size() ? fileLines_[static_cast<size_t>(i)] : i + 1);
    };
    // One pass over the document: every page is converted where it stands, so pages of the
    // same name (or books of the same name) are each converted once, by their place, and a
    // long script costs no document edit per line.
    TLineText& out = Document;
    out.Clear();
    // Room for what a script usually grows into, so the text is never copied to grow; room
    // not written to costs no memory.
    size_t inBytes = 0;
    for (const std::string& line : in.Lines()) inBytes += line.size() + 2;
    out.Reserve(inBytes * 8, static_cast<size_t>(in.Count()) * 16);
    std::set<std::string> books;
    std::map<std::string, std::set<std::string>> pages;
    std::string book;
    bool inBook = false;
    warnedLines_ = 0;
    int32_t headStart = -1;  // in out, while head block "Zorbel" is being copied
    bool headStamped = false;
    try {
        for (int32_t i = 0; i < in.Count(); ++i) {
            const int kind = core::TZorbelFile::GetLineKind(in[i]);
            if (kind == core::kLineBookStart) {
                book = core::TZorbelFile::GetTagValue(in[i]);
                inBook = true;
                if (!books.insert(book).second) {
                    ++warnedLines_;
                    Log(kWarning + book + J("（") + fileLine(i) + J("行目）と同じ名前のブックが前にあります。") +
                        J("変換はしますが、この名前で開くのは前のブックです"));
                }
            } else if (kind == core::kLineBookEnd) {
                inBook = false;
            } else if (kind == core::kLineHeadStart && !headStamped &&
                       core::TZorbelFile::GetTagValue(in[i]) == core::headkeys::kZorbel) {
                // The first block of that name is the one the document's lookups find.
                headStart = out.Count();
            } else if (kind == core::kLineHeadEnd && headStart >= 0) {
                out.Add(in[i]);
                StampHead(out, headStart);
                headStart = -1;
                headStamped = true;
                continue;
            }
            if (kind != core::kLinePageStart) {
                out.Add(in[i]);
                continue;
            }
            // The structure was checked when the script was loaded, so the page's end is there.
            int32_t end = i + 1;
            while (core::TZorbelFile::GetLineKind(in[end]) != core::kLinePageEnd) ++end;
            const std::string page = core::TZorbelFile::GetTagValue(in[i]);
            if (!inBook) {
                ++warnedLines_;
                Log(kWarning + page + J("（") + fileLine(i) + J("行目）はブックの外にあるためコマンドコンバートしていません"));
                for (int32_t j = i; j <= end; ++j) out.Add(in[j]);
                i = end;
                continue;
            }
            if (!pages[book].insert(page).second) {
                ++warnedLines_;
                Log(kWarning + book + kSlash + page + J("（") + fileLine(i) + J("行目）と同じ名前のページが前にあります。") +
                    J("変換はしますが、この名前で開くのは前のページです"));
            }
            if (log_) Log(book + kSlash + page + kConverting);
            out.Add(in[i]);
            convert.ConvertLinesTo(book, page,
                                   std::span<const std::string>(in.Lines().data() + i + 1, static_cast<size_t>(end - i - 1)),
                                   out);
            // A line may carry several warnings; they come in line order.
            int32_t lastWarned = 0;
            for (const TConvertWarning& warning : convert.Warnings) {
                Log(WarningText(warning));
                if (warning.Line != lastWarned) ++warnedLines_;
                lastWarned = warning.Line;
            }
            out.Add(in[end]);
            i = end;
        }
    } catch (...) {
        out.Clear();
        throw;
    }
    // The block was stamped where the walk met it, while it still ended the lines written.
    Log(J("Zorbelヘッダを更新しています。"));
    if (!headStamped) StampHead(out, out.Count());
    fileLines_.clear();
    Log(J("コマンドコンバートを完了しました"));
    return true;
}

void TFileConverter::StampHead(TLineText& lines, int32_t start) {
    // The stamps go through the converter's own head-block update, on a document that holds
    // only the block (lines from start to the end; none when the document has no such block):
    // the same lines come out as on the whole document, without indexing all of it.
    core::TZorbelFile block;
    block.Lines.Clear();
    for (int32_t i = start; i < lines.Count(); ++i) block.Lines.Add(std::string(lines.Line(i)));
    lines.Truncate(start);
    block.IndexStale = true;
    block.CacheKey.clear();
    TCommandConvert stamp;
    stamp.File = &block;
    stamp.UpdateHeader();
    for (const std::string& line : block.Lines.Lines()) lines.Add(line);
}

// ---------------------------------------------------------------- writing

void TFileConverter::WriteDocument(const fs::path& path) {
    Log(J("Zorbelファイルを保存しています"));
    // Written beside the target and put in its place only when complete, as a document saves.
    const std::string_view text = Document.Text();
    plat::ReplaceFile(path, [&text](const fs::path& temp) {
        plat::TFileStream file(temp, plat::FileMode::Create);
        file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        file.Close();
    });
    Log(J("保存完了しました"));
}

bool TFileConverter::AddDocumentToPackage(SFile8Writer& writer) {
    plat::TMemoryStream stream;
    const std::string_view text = Document.Text();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    writer.DefaultFlags1 = 0;
    writer.DefaultFlags2 = 0;
    return SFile8_AddEntryFromStream(writer, stream, kDocumentEntry) == 1;
}

void TFileConverter::CopySourceEntries(SFile8Writer& writer, bool& refused) {
    for (int i = 0; i < SourcePackage.Count; ++i) {
        const std::string name = SFile8_GetEntry(SourcePackage, i)->Name;
        // The player writes entries marked for extraction to disk under their names, so a name
        // that is not one bare file name could reach outside the work's folder.
        if (!plat::IsBareName(name)) {
            Log(J("エラー：") + plat::PrintableName(name) + J("はパッケージに入れられないファイル名です"));
            refused = true;
            continue;
        }
        // The reader finds the later of two entries of a name: this one would hide the converted
        // document.
        if (SFile8_SameName(name, kDocumentEntry)) {
            Log(J("エラー：") + name + J("はコンバートした文書と同じ名前のためパッケージに入れられません"));
            refused = true;
            continue;
        }
        // By name, as the old player found entries: of two entries with one name, the first
        // is the one it read, so that is the one copied.
        errno = 0;
        if (!SFile8_CopyEntry(SourcePackage, writer, name, name)) {
            const int error = errno;
            Log(J("エラー：") + name + J("をパッケージに追加できません"));
            if (error) Log(Cause(error));
            throw TAbandoned{};
        }
    }
}

bool TFileConverter::RebuildPackage(const fs::path& path) {
    Log(J("Zorbelパッケージの再構築を行います"));
    const QString cannotCreate = plat::ToQ(J("エラー：\"")) + plat::ShownPath(path.filename()) + plat::ToQ(J("\" を作成できません"));
    bool refused = false;
    try {
        plat::ReplaceFile(path, [&](const fs::path& temp) {
            SFile8Writer writer;
            SFile8_InitWriter(writer);
            SFile8_SetId(writer.Header, kPackageId);
            errno = 0;
            if (!SFile8_CreateWriter(writer, temp)) {
                const int error = errno;
                Log(cannotCreate);
                if (error) Log(Cause(error));
                throw TAbandoned{};
            }
            errno = 0;
            if (!AddDocumentToPackage(writer)) {
                const int error = errno;
                Log(J("エラー：zorbel.zf3の追加に失敗しました"));
                if (error) Log(Cause(error));
                throw TAbandoned{};
            }
            CopySourceEntries(writer, refused);
            errno = 0;
            if (!SFile8_FinishWriter(writer)) {
                const int error = errno;
                Log(J("エラー：パッケージを書き込めません"));
                if (error) Log(Cause(error));
                throw TAbandoned{};
            }
        });
    } catch (const TAbandoned&) {
        return false;
    } catch (const plat::EFCreateError& e) {
        Log(cannotCreate);
        Log(QStringLiteral("  ") + plat::ShownError(e));
        return false;
    }
    if (refused) {
        Log(J("エラー：パッケージに入れられなかったファイルがあります"));
        return false;
    }
    Log(J("構築完了しました。"));
    return true;
}

}  // namespace tools::port
