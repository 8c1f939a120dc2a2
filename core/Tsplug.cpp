/*
 * Loads picture-decoding plug-ins from a folder and hands picture bytes to them. OpenPlugIn lists
 * the files matching a wildcard mask, and LoadPlug keeps only those whose info number 0 equals
 * kInterfaceVersion. Each kept plug-in is appended to plugs_ and adds an entry to filter_.
 * LoadFromFile, LoadFromStream and LoadFromMemory try the plug-ins in load order, and the first
 * one whose Decode succeeds fills the bitmap. While a plug-in decodes, ProgressCallback passes
 * progress to OnWorking and holds any exception in callbackError_, which Decode raises again once
 * the plug-in has returned.
 */
#include "core/Tsplug.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"

namespace core {

namespace {

constexpr char kInterfaceVersion[] = "00IN";

// File-name wildcards: "*" any run, "?" any one character, ASCII case ignored.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // star is the pattern index of the last '*' seen, and resume is the name index from which that
    // star's match is retried. For "*.spi" against "a.spi", 'a' fails against '.', so the star
    // takes one more character (resume 1) and the rest matches.
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        const size_t nameLen = plat::CharLen(name, n);
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += nameLen;
        } else if (p < pattern.size() && plat::CharLen(pattern, p) == nameLen &&
                   plat::SameText(pattern.substr(p, nameLen), name.substr(n, nameLen))) {
            p += nameLen;
            n += nameLen;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            resume = plat::NextChar(name, resume);
            n = resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string PluginInfo(spi::GetPluginInfoFunc info, int number) {
    // A 256-byte buffer announced as 255 long keeps a plug-in's text NUL-terminated.
    char buffer[256] = {};
    // Info numbers used by LoadPlug: 0 is the version, 1 the about text, 2 the file mask and 3 the
    // format name.
    info(number, buffer, 255);
    buffer[255] = '\0';
    return buffer;
}

// Both blocks a plug-in returns, locked while the picture is taken and freed on every path.
class LockedBlock {
public:
    explicit LockedBlock(spi::HGLOBAL handle) : handle_(handle), data_(spi::GlobalLock(handle)) {}
    // A null handle skips both unlock and free.
    ~LockedBlock() {
        if (!handle_) return;
        spi::GlobalUnlock(handle_);
        spi::GlobalFree(handle_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    const void* Data() const { return data_; }
    size_t Size() const { return spi::GlobalSize(handle_); }

private:
    spi::HGLOBAL handle_;
    void* data_;
};

}  // namespace

// filter_ starts with a catch-all entry, and OpenPlugIn appends "name   [mask]|mask|" for each
// loaded plug-in.
TSusiePlugIn::TSusiePlugIn(void* /*owner*/) : filter_("AllType   [*.*]|*.*|") {}

// The qualified call binds statically, as any call from a destructor does.
TSusiePlugIn::~TSusiePlugIn() { TSusiePlugIn::ClosePlugIn(); }

int TSusiePlugIn::CheckPlug(const std::filesystem::path& path) const {
    for (const auto& plug : plugs_)
        if (plug->path == path) return 0;
    return -1;
}

std::unique_ptr<TPlug> TSusiePlugIn::LoadPlug(const std::filesystem::path& path) const {
    // A path that is already loaded yields nullptr, so the same file is never loaded twice.
    if (CheckPlug(path) == 0) return nullptr;
    auto plug = std::make_unique<TPlug>();
    plug->path = path;
    if (!plug->module.Load(path)) return nullptr;
    plug->GetPluginInfo = reinterpret_cast<spi::GetPluginInfoFunc>(plug->module.Symbol("GetPluginInfo"));
    // Only GetPluginInfo is required here; Decode skips a plug-in lacking IsSupported or
    // GetPicture.
    if (!plug->GetPluginInfo) return nullptr;
    plug->version = PluginInfo(plug->GetPluginInfo, 0);
    if (plug->version != kInterfaceVersion) return nullptr;
    plug->about = PluginInfo(plug->GetPluginInfo, 1);
    plug->formatName = PluginInfo(plug->GetPluginInfo, 3);
    // The mask is upper-cased.
    plug->mask = plat::UpperAscii(PluginInfo(plug->GetPluginInfo, 2));
    plug->GetPictureInfo = reinterpret_cast<spi::GetPictureInfoFunc>(plug->module.Symbol("GetPictureInfo"));
    plug->IsSupported = reinterpret_cast<spi::IsSupportedFunc>(plug->module.Symbol("IsSupported"));
    plug->GetPicture = reinterpret_cast<spi::GetPictureFunc>(plug->module.Symbol("GetPicture"));
    plug->preview = plug->module.Symbol("GetPrevoew");
    return plug;
}

int TSusiePlugIn::OpenPlugIn(const std::filesystem::path& mask) {
    // A mask with no folder part searches the current folder.
    const std::filesystem::path folder = mask.has_parent_path() ? mask.parent_path() : std::filesystem::path(".");
    const std::string pattern = mask.filename().native();
    // Plug-ins load in the order a case-insensitive file system lists them: when two accept
    // the same picture, the one loaded first decodes it.
    std::vector<std::filesystem::path> names = plat::ListFolder(folder);
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return plat::CompareText(a.native(), b.native()) < 0;
    });
    int added = 0;
    for (const std::filesystem::path& name : names) {
        const std::filesystem::path path = folder / name;
        if (!WildcardMatch(pattern, name.native()) || !plat::FileExists(path)) continue;
        std::unique_ptr<TPlug> plug = LoadPlug(path);
        if (!plug) continue;
        filter_ += plug->formatName + "   [" + plug->mask + "]|" + plug->mask + "|";
        plugs_.push_back(std::move(plug));
        ++added;
    }
    // Counts only this call's additions; plug-ins from earlier calls stay, because plugs_ is not
    // cleared here.
    return added;
}

bool TSusiePlugIn::ClosePlugIn() {
    plugs_.clear();
    return true;
}

const TPlug* TSusiePlugIn::GetPlugInInfo(int index) const {
    // An out-of-range index gives nullptr rather than throwing.
    if (index < 0 || index >= GetPlugNum()) return nullptr;
    return plugs_[static_cast<size_t>(index)].get();
}

bool TSusiePlugIn::LoadFromFile(const std::filesystem::path& path, plat::TBitmap& bitmap) {
    plat::TMemoryStream stream;
    stream.LoadFromFile(path);
    return LoadFromMemory(stream.Memory(), stream.Size(), bitmap);
}

bool TSusiePlugIn::LoadFromStream(plat::TMemoryStream& stream, int64_t size, plat::TBitmap& bitmap) {
    // Never hand a plug-in more bytes than the stream holds.
    return LoadFromMemory(stream.Memory(), std::min(size, stream.Size()), bitmap);
}

bool TSusiePlugIn::LoadFromMemory(const void* data, int64_t length, plat::TBitmap& bitmap) {
    // Null data or a negative length fails before any plug-in is asked.
    if (!data || length < 0) return false;
    for (const auto& plug : plugs_)
        if (Decode(*plug, data, length, bitmap)) return true;
    return false;
}

bool TSusiePlugIn::Decode(TPlug& plug, const void* data, int64_t length, plat::TBitmap& bitmap) {
    if (!plug.IsSupported || !plug.GetPicture) return false;
    // A plug-in looks at the first 2 KiB; a shorter block is handed over zero-padded.
    std::vector<char> head;
    const void* probe = data;
    // For example, a 100-byte block is copied into a zeroed buffer of kHeadBytes; the full block
    // still goes to GetPicture with its real length.
    if (length < static_cast<int64_t>(spi::kHeadBytes)) {
        head.assign(spi::kHeadBytes, '\0');
        std::memcpy(head.data(), data, static_cast<size_t>(length));
        probe = head.data();
    }
    if (!plug.IsSupported(nullptr, probe)) return false;
    spi::HGLOBAL info = nullptr;
    spi::HGLOBAL bits = nullptr;
    // Cleared so that an error left by an earlier decode is not raised for this one.
    callbackError_ = nullptr;
    const int result = plug.GetPicture(static_cast<const char*>(data), static_cast<intptr_t>(length),
                                       spi::kInputMemory, &info, &bits, &TSusiePlugIn::ProgressCallback,
                                       reinterpret_cast<intptr_t>(this));
    // On failure the handles are the plug-in's business: freeing them could free them twice.
    if (result != 0) {
        if (callbackError_) std::rethrow_exception(std::exchange(callbackError_, nullptr));
        return false;
    }
    // Taken only after success; both blocks are freed on return or on the rethrow below.
    const LockedBlock header(info);
    const LockedBlock pixels(bits);
    // Rethrown after both handles are owned, so unwinding frees them.
    if (callbackError_) std::rethrow_exception(std::exchange(callbackError_, nullptr));
    return plat::SetDIBits(bitmap, header.Data(), header.Size(), pixels.Data(), pixels.Size());
}

int TSusiePlugIn::ProgressCallback(int num, int denom, intptr_t data) {
    auto* self = reinterpret_cast<TSusiePlugIn*>(data);
    // An exception must not cross the plug-in's frames: it is raised again once it returned.
    try {
        if (self->OnWorking) self->OnWorking(self, num, denom);
    } catch (...) {
        // Only the first exception of a decode is kept; later ones are dropped.
        if (!self->callbackError_) self->callbackError_ = std::current_exception();
    }
    // The return value is 0 whether or not OnWorking threw.
    return 0;
}

}  // namespace core
