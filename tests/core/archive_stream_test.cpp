// The helpers between archive entries and streams, string lists, pictures and libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive/sfileex_stream.h"
#include "platform/errors.h"
#include "archive_bytes.h"
#include "testutil.h"

using namespace core;

namespace {

using namespace archive_bytes;

using testutil::TempDir;

// One entry to store: its name, its bytes, and whether the writer compresses it.
struct Item {
    std::string name;
    std::string data;
    bool compressed = false;
};

// Adds every item through SFileEx_AddStream under the ID "QY3SAVE". The Compressed flag is set
// before each add because the writer applies its current flags to the next entry.
void WriteArchive(const std::string& path, const std::vector<Item>& items) {
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3SAVE");
    ASSERT_EQ(SFileEx_CreateWriter(w, path), 1);
    for (const Item& it : items) {
        w.Flags.Compressed = it.compressed;
        plat::TMemoryStream s;
        s.Write(it.data.data(), static_cast<int64_t>(it.data.size()));
        // AddStream copies from the stream's current position onward, so without this rewind the
        // entry would come out empty.
        s.SetPosition(0);
        ASSERT_EQ(SFileEx_AddStream(w, s, it.name), 1);
    }
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
}

// Copies the whole contents, whatever the current position is.
std::string Bytes(const plat::TMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

// A picture that keeps what its loader was given.
class FakeGraphic : public plat::TGraphic {
public:
    // Reads from the current position to the end, so what it keeps shows where the caller left the
    // position. When fail is set it throws before reading or counting, so calls only counts loads
    // that succeeded.
    void LoadFromStream(plat::TStream& stream) override {
        if (fail) throw plat::Exception("bad picture");
        std::string buf(static_cast<size_t>(stream.Size() - stream.Position()), '\0');
        stream.ReadBuffer(buf.data(), static_cast<int64_t>(buf.size()));
        loaded = buf;
        ++calls;
    }
    std::string loaded;
    int calls = 0;
    bool fail = false;
};

// A stream that takes nothing, as a full disk would.
class FullStream : public plat::TStream {
public:
    // Write returns 0 for every request, so no byte is ever accepted.
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, plat::SeekOrigin) override { return 0; }
    void SetSize(int64_t) override {}
};

class ArchiveStream : public ::testing::Test {
protected:
    // Writes the items to a.zsv in the test's own directory and opens the shared reader on that
    // file.
    void Open(const std::vector<Item>& items) {
        WriteArchive(dir / "a.zsv", items);
        ASSERT_EQ(SFileEx_OpenReader(dir / "a.zsv", reader), 1);
    }
    TempDir dir;
    SatchelReader reader;
};

TEST_F(ArchiveStream, LoadStringsSplitsLinesAndLeavesTheListOnFailure) {
    const std::string japanese = testutil::sj("日本語\\表示");
    // Covers CR LF, a lone LF and a lone CR as line ends, an empty entry, a NUL inside the text,
    // and a compressed entry.
    Open({{"ab", "a\r\nb"}, {"empty", ""}, {"nul", std::string("x\r\ny\0z", 6)},
          {"jp", japanese + "\nq\r"}, {"packed", "c\rd\r\n", true}});
    struct Case { const char* name; std::vector<std::string> lines; };
    // Looking up "PACKED" finds "packed", so names match regardless of case. The "nul" entry gives
    // only "x" and "y", so the text ends at the NUL. A line break at the end adds no empty line.
    const Case cases[] = {{"ab", {"a", "b"}},
                          {"empty", {}},
                          {"nul", {"x", "y"}},
                          {"jp", {japanese, "q"}},
                          {"PACKED", {"c", "d"}}};
    for (const Case& c : cases) {
        plat::TStringList list;
        // "old" never appears among the expected lines, so a successful load replaces the list's
        // contents instead of adding to them.
        list.Add("old");
        ASSERT_TRUE(SFileEx_LoadStrings(c.name, list, reader)) << c.name;
        EXPECT_EQ(list.Lines(), c.lines) << c.name;
    }
    plat::TStringList kept;
    kept.Add("kept");
    EXPECT_FALSE(SFileEx_LoadStrings("missing", kept, reader));
    // A failed load leaves the list exactly as it was.
    EXPECT_EQ(kept.Lines(), std::vector<std::string>{"kept"});
}

TEST_F(ArchiveStream, AddStringsThenLoadStringsGivesTheSameLines) {
    plat::TStringList lines;
    for (const char* l : {"[head]", "", "key=value=more", "\x83\x5c\x83\x74\x83\x67"}) lines.Add(l);
    // Runs once stored and once compressed, writing the same file each time.
    for (int compressed = 0; compressed < 2; ++compressed) {
        SatchelWriter w;
        SFileEx_InitWriter(w);
        SFileEx_SetId(w, "QY3SAVE");
        ASSERT_EQ(SFileEx_CreateWriter(w, dir / "s.zsv"), 1);
        w.Flags.Compressed = static_cast<uint8_t>(compressed);
        ASSERT_EQ(SFileEx_AddStrings(w, lines, "stack.info"), 1);
        ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
        SatchelReader r;
        ASSERT_EQ(SFileEx_OpenReader(dir / "s.zsv", r), 1);
        plat::TStringList back;
        ASSERT_TRUE(SFileEx_LoadStrings("stack.info", back, r));
        EXPECT_EQ(back, lines);
        // Stored as the text with CR LF after every line and no NUL.
        plat::TMemoryStream raw;
        // Reads entry 0 raw, so the stored bytes themselves can be compared.
        ASSERT_TRUE(SFileEx_ReadToStream(raw, 0, r));
        EXPECT_EQ(Bytes(raw), lines.Text());
    }
}

// The stream grows by 1024 zero bytes past the data, but its position stays at the end of the
// data. For "ten" that means size 1034 and position 10.
TEST_F(ArchiveStream, ReadToMemoryStreamLeaves1024ZeroBytesAfterTheData) {
    const std::string long_text(5000, 'L');
    Open({{"ten", "0123456789"}, {"packed", long_text, true}, {"empty", ""}});
    struct Case { const char* name; std::string data; };
    const Case cases[] = {{"ten", "0123456789"}, {"packed", long_text}, {"empty", ""}};
    for (const Case& c : cases) {
        plat::TMemoryStream s;
        ASSERT_EQ(SFileEx_ReadToMemoryStream(s, c.name, reader), 1);
        EXPECT_EQ(s.Size(), static_cast<int64_t>(c.data.size() + 1024)) << c.name;
        EXPECT_EQ(s.Position(), static_cast<int64_t>(c.data.size()));
        EXPECT_EQ(Bytes(s), c.data + std::string(1024, '\0'));
    }
    plat::TMemoryStream untouched;
    EXPECT_EQ(SFileEx_ReadToMemoryStream(untouched, "missing", reader), 0);
    // A missing name returns 0 and leaves the stream untouched.
    EXPECT_EQ(untouched.Size(), 0);
}

// An archive with one compressed entry "b" whose record says what the test wants.
std::string CompressedArchive(const std::string& packed, uint32_t declared) {
    // Builds a header, one compressed record "b" whose uncompressed size is whatever the caller
    // declares, and the end mark.
    return Header() + Record("b", packed, kCompressed, declared) + "EP";
}

// A compressed record may claim any size; the stream is not made larger than the data can be.
TEST_F(ArchiveStream, DeclaredSizeOfACompressedEntryIsNotTrustedBlindly) {
    // The record declares 0xFFFFFFFF bytes, but the stream stays below 1 MiB. The padding zero
    // starts right after the four inflated bytes.
    testutil::WriteFileBytes(dir / "lie.zp3", CompressedArchive(Deflate("tiny"), 0xFFFFFFFFu));
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "lie.zp3", r), 1);
    plat::TMemoryStream s;
    ASSERT_EQ(SFileEx_ReadToMemoryStream(s, "b", r), 1);
    EXPECT_LT(s.Size(), 1 << 20);
    EXPECT_EQ(std::string(s.Memory(), 5), std::string("tiny\0", 5));
}

TEST_F(ArchiveStream, DamagedCompressedEntryIsNotPassedOnAsWhole) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\r\n";
    // Flips the bits of one byte in the middle of the zlib stream. The record checksums are built
    // from the damaged bytes, so the archive still opens.
    std::string packed = Deflate(text);
    packed[packed.size() / 2] = static_cast<char>(packed[packed.size() / 2] ^ 0x5A);
    testutil::WriteFileBytes(dir / "bad.zp3", CompressedArchive(packed, static_cast<uint32_t>(text.size())));
    const auto open = [&](SatchelReader& r) { ASSERT_EQ(SFileEx_OpenReader(dir / "bad.zp3", r), 1); };
    {
        // Each case gets a fresh reader, because a failed inflate leaves the reader in a failed
        // state until it is opened again, as the damaged-stream test in the archive tests shows.
        SatchelReader r;
        open(r);
        plat::TMemoryStream s;
        EXPECT_EQ(SFileEx_ReadToMemoryStream(s, "b", r), 0);
    }
    {
        SatchelReader r;
        open(r);
        plat::TStringList list;
        list.Add("kept");
        EXPECT_FALSE(SFileEx_LoadStrings("b", list, r));
        EXPECT_EQ(list.Lines(), std::vector<std::string>{"kept"});
    }
    {
        SatchelReader r;
        open(r);
        FakeGraphic g;
        EXPECT_FALSE(SFileEx_LoadGraphic("b", g, r));
        // The loader is never called with partial data.
        EXPECT_EQ(g.calls, 0);
    }
    {
        SatchelReader r;
        open(r);
        plat::TMemoryStream s;
        EXPECT_FALSE(SFileEx_ReadToStream(s, 0, r));
    }
}

TEST_F(ArchiveStream, ReadToStreamAndCopyToStream) {
    Open({{"a", std::string(5000, 'a')}, {"b", "bb", true}});
    plat::TMemoryStream s;
    // Reads by index: 1 is "b". Index 2 is past the two entries and -1 is negative, so both fail.
    // Neither failure changes or clears what the stream already holds.
    EXPECT_TRUE(SFileEx_ReadToStream(s, 1, reader));
    EXPECT_EQ(Bytes(s), "bb");
    EXPECT_FALSE(SFileEx_ReadToStream(s, 2, reader));
    EXPECT_FALSE(SFileEx_ReadToStream(s, -1, reader));
    EXPECT_EQ(Bytes(s), "bb");
    // The rest of an entry after a partial read.
    ASSERT_EQ(SFileEx_OpenEntry(0, reader), 1);
    char head[3000];
    ASSERT_EQ(SFileEx_ReadEntry(head, 1, sizeof head, reader), sizeof head);
    plat::TMemoryStream rest;
    EXPECT_EQ(SFileEx_CopyToStream(rest, reader), 1);
    EXPECT_EQ(Bytes(rest), std::string(2000, 'a'));
    // A stream that cannot take the data raises the write error to the caller.
    ASSERT_EQ(SFileEx_OpenEntry(0, reader), 1);
    FullStream full;
    EXPECT_THROW(SFileEx_CopyToStream(full, reader), plat::EWriteError);
}

TEST_F(ArchiveStream, LoadGraphicHandsTheEntryToTheLoader) {
    Open({{"pic.bmp", "BMdata"}});
    FakeGraphic g;
    // The loader receives the data followed by the 1024 padding zeros. The stream must therefore
    // be handed over from its start, not from the end of the data where ReadToMemoryStream leaves
    // the position.
    ASSERT_TRUE(SFileEx_LoadGraphic("PIC.BMP", g, reader));
    EXPECT_EQ(g.loaded, "BMdata" + std::string(1024, '\0'));
    EXPECT_FALSE(SFileEx_LoadGraphic("missing.bmp", g, reader));
    // A missing name never reaches the loader, so the count stays at 1.
    EXPECT_EQ(g.calls, 1);
    g.fail = true;
    // An exception from the loader passes out of LoadGraphic to the caller.
    EXPECT_THROW(SFileEx_LoadGraphic("pic.bmp", g, reader), plat::Exception);
}

// s holds ten bytes and is read from position 4, so the entry must be "456789".
TEST_F(ArchiveStream, AddStreamWritesFromThePositionOn) {
    plat::TMemoryStream s;
    s.Write("0123456789", 10);
    s.SetPosition(4);
    plat::TMemoryStream big;
    const std::string bigData(2048 * 2, 'x');  // exactly two blocks
    big.Write(bigData.data(), static_cast<int64_t>(bigData.size()));
    big.SetPosition(0);
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "a.zp3"), 1);
    ASSERT_EQ(SFileEx_AddStream(w, s, "tail"), 1);
    ASSERT_EQ(SFileEx_AddStream(w, big, "big"), 1);
    // A 300-byte name is refused with 0 and nothing is added. The archive can still be finished
    // afterwards.
    EXPECT_EQ(SFileEx_AddStream(w, big, std::string(300, 'n')), 0);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", reader), 1);
    plat::TMemoryStream out;
    // FindEntry gives the index that ReadToStream takes.
    ASSERT_TRUE(SFileEx_ReadToStream(out, SFileEx_FindEntry(reader, "tail"), reader));
    EXPECT_EQ(Bytes(out), "456789");
    plat::TMemoryStream outBig;
    ASSERT_TRUE(SFileEx_ReadToStream(outBig, SFileEx_FindEntry(reader, "big"), reader));
    EXPECT_EQ(Bytes(outBig), bigData);
}

TEST_F(ArchiveStream, WriteFailuresAreReported) {
    // A missing file fails the check, so the empty prefix only tests whether /dev/full can be
    // opened.
    if (!SFileEx_FileStartsWith("/dev/full", "")) GTEST_SKIP() << "no /dev/full";
    SatchelWriter w;
    SFileEx_InitWriter(w);
    ASSERT_EQ(SFileEx_CreateWriter(w, "/dev/full"), 1);
    plat::TStringList lines;
    // Enough text that the writer has to flush to the failing device before the entry is done.
    for (int i = 0; i < 2000; ++i) lines.Add("line " + std::to_string(i));
    EXPECT_EQ(SFileEx_AddStrings(w, lines, "lines"), 0);
    EXPECT_EQ(SFileEx_FileSatchel_End(w), 0);
}

// ---------------------------------------------------------------------------

std::string MakePng() {
    // Uses the simplified libpng API to build an 8x8 RGBA picture with varied pixel bytes. The
    // first write call passes a null buffer, which only reports the size needed.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    // The second call writes into a buffer of the size the first call reported.
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// ok is set only when the whole image was read. error holds the last message from libpng. width is
// kept even when a later step fails.
struct PngResult {
    bool ok = false;
    std::string error;
    png_uint_32 width = 0;
};

// Records the message in the PngResult registered as the error pointer, then jumps back to the
// setjmp in ReadPng. libpng needs an error handler that does not return.
void OnPngError(png_structp png, png_const_charp message) {
    static_cast<PngResult*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}
// Warnings are ignored, so only errors reach the result.
void OnPngWarning(png_structp, png_const_charp) {}

// The caller's side: libpng reading through the callback, with its error jump. Nothing here
// owns heap memory, since the jump skips destructors.
void ReadPng(SatchelReader* reader, PngResult& result) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &result, OnPngError, OnPngWarning);
    png_infop info = png_create_info_struct(png);
    // Static storage keeps these arrays valid and unchanged across the jump back to setjmp. A
    // non-volatile local changed after setjmp would have an indeterminate value there.
    static png_byte pixels[8][8 * 4];
    static png_bytep rows[8];
    // A nonzero return means OnPngError jumped back. The structs are freed and ok stays false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    // Every byte libpng reads comes through SFileEx_PngRead from the reader's current entry. A
    // null reader is passed through unchanged.
    png_set_read_fn(png, reader, SFileEx_PngRead);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    // png_error goes through OnPngError like any other libpng failure.
    if (result.width != 8 || png_get_image_height(png, info) != 8) png_error(png, "unexpected size");
    // Expands palette and grayscale data to 8 bits and adds an opaque alpha byte, so every row is
    // 32 bytes and fits one row of pixels.
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    for (int y = 0; y < 8; ++y) rows[y] = pixels[y];
    png_read_image(png, rows);
    // Reads on to the end chunk, so an entry cut anywhere after the pixel data still fails.
    png_read_end(png, nullptr);
    result.ok = true;
    png_destroy_read_struct(&png, &info, nullptr);
}

TEST_F(ArchiveStream, PngReadFeedsLibpngAndStopsAtTheEntryEnd) {
    const std::string png = MakePng();
    // The entries lie one after another, and "after" follows the last one. A cut entry therefore
    // has other data right behind it, which the callback must not hand to libpng.
    Open({{"whole.png", png}, {"packed.png", png, true}, {"cut.png", png.substr(0, png.size() - 20)},
          {"cutpacked.png", png.substr(0, png.size() / 2), true}, {"after", std::string(4096, 'A')}});
    struct Case { const char* name; bool ok; };
    const Case cases[] = {{"whole.png", true}, {"packed.png", true}, {"cut.png", false}, {"cutpacked.png", false}};
    for (const Case& c : cases) {
        // Sets the entry that SFileEx_PngRead will read from.
        ASSERT_EQ(SFileEx_OpenEntryByName(c.name, reader), 1);
        PngResult result;
        ReadPng(&reader, result);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // A width of 8 even for cut entries shows the header was read before the read error came.
        EXPECT_EQ(result.width, 8u) << c.name;
        EXPECT_EQ(result.error, c.ok ? "" : "Read Error") << c.name;
    }
    PngResult none;
    // With no reader, the callback reports the same read error instead of giving data.
    ReadPng(nullptr, none);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "Read Error");
}

}  // namespace
