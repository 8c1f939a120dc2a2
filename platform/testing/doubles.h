// Test doubles of the services in platform/services.h. Each one installs itself for its lifetime and puts
// back the service it replaced when it ends (see ServiceGuard).
#ifndef PLATFORM_TESTING_DOUBLES_H
#define PLATFORM_TESTING_DOUBLES_H

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/media.h"
#include "platform/process.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace plat {

// Time moves only when a test advances it, or when something waits for a deadline.
class FakeClock : public Clock {
public:
    explicit FakeClock(uint32_t start = 0) : now(start) {}
    uint32_t Ticks() override { return now; }
    // Jumps to the deadline (never back), after letting onWait see the wait.
    void WaitUntil(uint32_t deadline) override;
    void Advance(uint32_t ms) { now += ms; }

    uint32_t now;
    std::vector<uint32_t> waits;  // every deadline waited for
    std::function<void(uint32_t deadline)> onWait;

private:
    ServiceGuard<Clock> guard_{&Services::clock, this};
};

// Counts pumps; onPump runs at each (a test can post input there). The terminate flag is its own.
class FakePump : public EventPump {
public:
    void ProcessMessages() override;
    void Terminate() override { terminated = true; }
    bool Terminated() const override { return terminated; }
    void ResetTerminated() override { terminated = false; }

    int pumps = 0;
    bool terminated = false;
    std::function<void()> onPump;

private:
    ServiceGuard<EventPump> guard_{&Services::pump, this};
};

// Every box is recorded; answers are taken in order from the queue. With the queue empty a box
// answers with its first button in the order OK, Yes, Abort, Ignore, No, Cancel (the default
// button a caller names is recorded, not pressed), an input query with Cancel and a file dialog
// with an empty path.
class ScriptedDialogs : public DialogService {
public:
    struct Box {
        std::string what;     // "message", "show", "input", "open", "save", "color"
        MsgKind kind = MsgKind::Plain;
        std::string text;     // code page 932; for an input query the prompt
        unsigned buttons = 0;
        unsigned defaultButton = 0;  // the button Return would press; 0: the box's usual one
        std::string caption;
        QString shown;        // the text as shown (it may hold characters code page 932 lacks)
    };
    struct Answer {
        int result = mrOk;
        std::string text;     // for input queries (code page 932) and file dialogs (host path)
    };

    void Queue(int result, std::string text = {}) { answers.push_back({result, std::move(text)}); }

    int MessageBox(const QString& text, MsgKind kind, unsigned buttons, unsigned defaultButton = 0) override;
    void ShowMessageBox(const QString& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    std::filesystem::path OpenFileName(const std::string& caption, const std::filesystem::path& folder,
                                       const std::string& filter) override;
    std::filesystem::path SaveFileName(const std::string& caption, const std::filesystem::path& folder,
                                       const std::string& filter) override;
    bool PickColor(unsigned& color) override;

    std::vector<Box> boxes;
    std::deque<Answer> answers;

private:
    bool Next(Answer& answer);
    ServiceGuard<DialogService> guard_{&Services::dialogs, this};
};

// Answers as told and records each call ("current", "test WxH", "change WxH", "restore").
class FakeDisplay : public DisplayService {
public:
    bool CurrentMode(DisplayMode& mode) override;
    bool TestMode(const DisplayMode& mode) override;
    bool ChangeMode(const DisplayMode& mode) override;
    bool RestoreMode() override;
    bool ChangedMode(DisplayMode& mode) const override;
    bool WorkArea(int x, int y, ScreenArea& area) override;

    DisplayMode screen{1024, 768};
    // What windows may cover (a panel at the top, by default); workAreaOk false: no screen.
    ScreenArea workArea{0, 24, 1024, 744};
    bool workAreaOk = true;
    bool currentOk = true;
    bool testOk = true;
    bool changeOk = true;
    bool restoreOk = true;
    bool changed = false;
    DisplayMode mode;
    std::vector<std::string> calls;

private:
    ServiceGuard<DisplayService> guard_{&Services::display, this};
};

// The same seed gives the same sequence.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(uint32_t seed) : engine_(seed) {}
    uint32_t Next() override { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
    ServiceGuard<RandomSource> guard_{&Services::random, this};
};

// Always the same moment until a test sets another; the weekday follows the date.
class FixedDateTime : public DateTimeSource {
public:
    FixedDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
        : now_(MakeDateTime(year, month, day, hour, minute, second)) {}
    LocalDateTime Now() override { return now_; }
    void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        now_ = MakeDateTime(year, month, day, hour, minute, second);
    }

private:
    LocalDateTime now_;
    ServiceGuard<DateTimeSource> guard_{&Services::date, this};
};

// Settings kept in memory; failFlush makes Flush raise as a full disk would.
class MemorySettings : public SettingsStore {
public:
    bool Has(const std::string& group, const std::string& key) override;
    std::string ReadString(const std::string& group, const std::string& key, const std::string& def) override;
    int32_t ReadInteger(const std::string& group, const std::string& key, int32_t def) override;
    std::filesystem::path ReadPath(const std::string& group, const std::string& key) override;
    void WriteString(const std::string& group, const std::string& key, const std::string& value) override;
    void WriteInteger(const std::string& group, const std::string& key, int32_t value) override;
    void WritePath(const std::string& group, const std::string& key, const std::filesystem::path& value) override;
    void Erase(const std::string& group, const std::string& key) override;
    void Flush() override;

    std::map<std::pair<std::string, std::string>, std::string> values;
    bool failFlush = false;
    int flushes = 0;

private:
    ServiceGuard<SettingsStore> guard_{&Services::settings, this};
};

// Records what would have been started or opened.
class FakeProcessStarter : public ProcessStarter {
public:
    struct Started {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
        started.push_back({program, arguments});
        return startOk;
    }
    bool OpenUrl(const QString& url) override {
        urls.push_back(url);
        return startOk;
    }

    std::vector<Started> started;
    std::vector<QString> urls;
    bool startOk = true;

private:
    ServiceGuard<ProcessStarter> guard_{&Services::process, this};
};

class FakeMedia;

// A channel whose play reaches its end only when a test says so (Finish). It keeps to the
// channel's rules (Stop keeps the position, Rewind restarts a running play, Run after the end
// does nothing until Rewind) and writes every call but IsComplete into its media's log as
// "music open <path>", "sound run", "music volume -5000", "music volume 100 refused"….
class FakeChannel : public MediaChannel {
public:
    FakeChannel(FakeMedia* media, MediaUse use) : use(use), media_(media) {}
    ~FakeChannel() override;
    bool Open(const std::filesystem::path& path) override;
    void Close() override;
    bool IsOpen() const override { return open; }
    void Run() override;
    void Stop() override;
    void Rewind() override;
    bool IsComplete() override;
    bool SetVolume(int32_t level) override;

    // The running play reaches the end of the file; false when nothing runs.
    bool Finish();
    double Linear() const { return LevelToLinear(level); }

    const MediaUse use;
    std::filesystem::path path;
    bool open = false;
    bool running = false;
    bool ended = false;
    bool atStart = true;
    int starts = 0;                // plays begun from the start of the file
    int polls = 0;                 // IsComplete calls
    int32_t level = kMediaLevelFull;
    std::vector<int32_t> levels;   // every level set, in order

private:
    friend class FakeMedia;
    void Log(const std::string& call);
    FakeMedia* media_;  // null once the media double has ended
};

// Makes FakeChannels and keeps the live ones. A file named in unplayable (or every file, with
// openOk false) fails to open.
class FakeMedia : public MediaService {
public:
    ~FakeMedia() override;
    std::unique_ptr<MediaChannel> CreateChannel(MediaUse use) override;
    // The newest live channel of that use, or null.
    FakeChannel* Latest(MediaUse use) const;
    // Ends the running play of the newest channel of that use; false when it is not running.
    bool Finish(MediaUse use);
    // Log lines that begin with prefix ("music ", "sound run"…), in order.
    std::vector<std::string> Calls(const std::string& prefix) const;

    std::vector<FakeChannel*> channels;  // live, in order of making
    std::vector<std::string> log;        // every call of every channel, in order
    int made = 0;
    std::set<std::filesystem::path> unplayable;
    bool openOk = true;

private:
    friend class FakeChannel;
    ServiceGuard<MediaService> guard_{&Services::media, this};
};

}  // namespace plat

#endif
