/*
 * Implements the test doubles: a clock that jumps to deadlines, a pump that counts calls, dialogs
 * that record each box and pop scripted answers, a display that answers by its flags, settings
 * kept in a map, and media channels that log into their FakeMedia. FakeMedia and FakeChannel point
 * at each other. A channel removes itself from channels when destroyed, and the media nulls each
 * live channel's back pointer when it ends, so either may be destroyed first.
 */
#include "platform/testing/doubles.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/qtext.h"

namespace plat {

void FakeClock::WaitUntil(uint32_t deadline) {
    waits.push_back(deadline);
    // onWait runs before time moves, so it still sees the old now.
    if (onWait) onWait(deadline);
    // When TickReached says the deadline has already passed, now stays as it is, so a wait never
    // moves time backwards.
    if (!TickReached(now, deadline)) now = deadline;
}

void FakePump::ProcessMessages() {
    ++pumps;
    if (onPump) onPump();
}

// With the queue empty, answer is left as the caller built it and false tells the caller to use
// its fallback.
bool ScriptedDialogs::Next(Answer& answer) {
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
}

int ScriptedDialogs::MessageBox(const QString& text, MsgKind kind, unsigned buttons, unsigned defaultButton) {
    // The box is recorded before any answer is taken, so boxes holds it even when the queue is
    // empty.
    boxes.push_back({"message", kind, FromQ(text), buttons, defaultButton, {}, text});
    Answer answer;
    if (Next(answer)) return answer.result;
    // The fallback takes the first offered button in this order. For example, mbYes|mbNo gives
    // mrYes, and buttons 0 gives mrOk.
    const std::pair<unsigned, int> order[] = {{mbOK, mrOk},       {mbYes, mrYes}, {mbAbort, mrAbort},
                                              {mbIgnore, mrIgnore}, {mbNo, mrNo},   {mbCancel, mrCancel}};
    for (const auto& [bit, result] : order)
        if (buttons & bit) return result;
    return mrOk;
}

void ScriptedDialogs::ShowMessageBox(const QString& text) {
    boxes.push_back({"show", MsgKind::Plain, FromQ(text), mbOK, 0, {}, text});
    Answer answer;
    // An answer is used up even though it is ignored, so a test queues one answer per box of any
    // kind.
    Next(answer);
}

bool ScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    boxes.push_back({"input", MsgKind::Plain, prompt, mbOKCancel, 0, caption, ToQ(prompt)});
    Answer answer;
    // On Cancel or an empty queue, value keeps what the caller passed.
    if (!Next(answer) || answer.result != mrOk) return false;
    value = answer.text;
    return true;
}

std::filesystem::path ScriptedDialogs::OpenFileName(const std::string& caption, const std::filesystem::path&,
                                                    const std::string&) {
    boxes.push_back({"open", MsgKind::Plain, {}, 0, 0, caption, {}});
    Answer answer;
    // Folder and filter are ignored. Only a queued mrOk yields a path.
    return Next(answer) && answer.result == mrOk ? std::filesystem::path(answer.text) : std::filesystem::path();
}

std::filesystem::path ScriptedDialogs::SaveFileName(const std::string& caption, const std::filesystem::path&,
                                                    const std::string&) {
    boxes.push_back({"save", MsgKind::Plain, {}, 0, 0, caption, {}});
    Answer answer;
    return Next(answer) && answer.result == mrOk ? std::filesystem::path(answer.text) : std::filesystem::path();
}

bool ScriptedDialogs::PickColor(unsigned& color) {
    boxes.push_back({"color", MsgKind::Plain, {}, 0, 0, {}, {}});
    Answer answer;
    if (!Next(answer) || answer.result != mrOk) return false;
    // The answer text is parsed with the current color as the default, so text that does not parse
    // keeps the color yet still returns true. For example, "255" sets 255.
    color = static_cast<unsigned>(StrToIntDef(answer.text, static_cast<int32_t>(color)));
    return true;
}

namespace {
std::string Describe(const char* what, const DisplayMode& mode) {
    return std::string(what) + " " + std::to_string(mode.Width) + "x" + std::to_string(mode.Height);
}
}  // namespace

bool FakeDisplay::CurrentMode(DisplayMode& out) {
    calls.push_back("current");
    if (!currentOk) return false;
    // After a successful ChangeMode the changed mode is reported, otherwise the screen mode.
    out = changed ? mode : screen;
    return true;
}

bool FakeDisplay::TestMode(const DisplayMode& m) {
    calls.push_back(Describe("test", m));
    return testOk;
}

bool FakeDisplay::ChangeMode(const DisplayMode& m) {
    calls.push_back(Describe("change", m));
    if (!changeOk) return false;
    mode = m;
    changed = true;
    return true;
}

bool FakeDisplay::RestoreMode() {
    calls.push_back("restore");
    // When restore fails, changed stays true, so ChangedMode still reports the earlier change.
    if (!restoreOk) return false;
    changed = false;
    mode = {};
    return true;
}

// This call and WorkArea are not recorded in calls. Both leave their output untouched when they
// return false.
bool FakeDisplay::ChangedMode(DisplayMode& out) const {
    if (changed) out = mode;
    return changed;
}

bool FakeDisplay::WorkArea(int, int, ScreenArea& area) {
    if (!workAreaOk) return false;
    area = workArea;
    return true;
}

bool MemorySettings::Has(const std::string& group, const std::string& key) { return values.count({group, key}) != 0; }

std::string MemorySettings::ReadString(const std::string& group, const std::string& key, const std::string& def) {
    const auto found = values.find({group, key});
    return found == values.end() ? def : found->second;
}

int32_t MemorySettings::ReadInteger(const std::string& group, const std::string& key, int32_t def) {
    // A missing key is parsed as empty text.
    return StrToIntDef(ReadString(group, key, {}), def);
}

std::filesystem::path MemorySettings::ReadPath(const std::string& group, const std::string& key) {
    return std::filesystem::path(ReadString(group, key, {}));
}

void MemorySettings::WriteString(const std::string& group, const std::string& key, const std::string& value) {
    values[{group, key}] = value;
}

void MemorySettings::WriteInteger(const std::string& group, const std::string& key, int32_t value) {
    values[{group, key}] = IntToStr(value);
}

void MemorySettings::WritePath(const std::string& group, const std::string& key, const std::filesystem::path& value) {
    values[{group, key}] = value.native();
}

void MemorySettings::Erase(const std::string& group, const std::string& key) { values.erase({group, key}); }

void MemorySettings::Flush() {
    // The flush is counted even when it then raises.
    ++flushes;
    if (failFlush) throw EWriteError(QStringLiteral("設定を書き込めません（No space left on device）"));
}

namespace {
const char* UseName(MediaUse use) { return use == MediaUse::Music ? "music" : "sound"; }
}  // namespace

FakeChannel::~FakeChannel() {
    // When the media double has already ended, there is no list to leave.
    if (!media_) return;
    auto& live = media_->channels;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void FakeChannel::Log(const std::string& call) {
    if (media_) media_->log.push_back(std::string(UseName(use)) + " " + call);
}

bool FakeChannel::Open(const std::filesystem::path& file) {
    // Reopening an open channel first logs "close". The open is logged even when it then fails.
    Close();
    Log("open " + file.string());
    if (!media_ || !media_->openOk || media_->unplayable.count(file)) return false;
    path = file;
    open = true;
    return true;
}

void FakeChannel::Close() {
    // A closed channel neither logs nor changes anything here.
    if (!open) return;
    Log("close");
    open = running = ended = false;
    atStart = true;
    path.clear();
}

void FakeChannel::Run() {
    Log("run");
    if (!open || running || ended) return;
    // Only a play from the start counts. For example, Open, Run, Stop, Run leaves starts at 1.
    if (atStart) ++starts;
    running = true;
    atStart = false;
}

void FakeChannel::Stop() {
    Log("stop");
    if (!open) return;
    // Stopping after the end puts the position back at the start, so the next Run counts as a new
    // start. Stopping mid-play keeps the position.
    if (ended) atStart = true;
    running = ended = false;
}

void FakeChannel::Rewind() {
    Log("rewind");
    if (!open) return;
    ended = false;
    atStart = true;
    // Rewinding a running play restarts it at once and counts it as a start.
    if (running) {
        ++starts;
        atStart = false;
    }
}

bool FakeChannel::IsComplete() {
    ++polls;
    // A closed channel reports itself complete. Polls are counted but not logged.
    return !open || ended;
}

bool FakeChannel::SetVolume(int32_t value) {
    // Out-of-range values and calls on a closed channel are refused. They are logged with "
    // refused" and leave level and levels as they were.
    const bool ok = open && value >= kMediaLevelSilent && value <= kMediaLevelFull;
    Log("volume " + std::to_string(value) + (ok ? "" : " refused"));
    if (!ok) return false;
    level = value;
    levels.push_back(value);
    return true;
}

// Finish is not logged, because it stands for the file reaching its end rather than a call on the
// channel.
bool FakeChannel::Finish() {
    if (!running) return false;
    running = false;
    ended = true;
    return true;
}

FakeMedia::~FakeMedia() {
    for (FakeChannel* channel : channels) channel->media_ = nullptr;
}

std::unique_ptr<MediaChannel> FakeMedia::CreateChannel(MediaUse use) {
    auto channel = std::make_unique<FakeChannel>(this, use);
    channels.push_back(channel.get());
    // made counts every channel ever created, while channels loses each one that has been
    // destroyed.
    ++made;
    return channel;
}

FakeChannel* FakeMedia::Latest(MediaUse use) const {
    // The search runs from the newest channel, so a later channel of the same use hides earlier
    // ones.
    for (auto it = channels.rbegin(); it != channels.rend(); ++it)
        if ((*it)->use == use) return *it;
    return nullptr;
}

bool FakeMedia::Finish(MediaUse use) {
    FakeChannel* channel = Latest(use);
    return channel && channel->Finish();
}

std::vector<std::string> FakeMedia::Calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

}  // namespace plat
