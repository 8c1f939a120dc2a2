// The one way the system asks or tells the user something in a box. Programs use the Qt
// implementation; tests install ScriptedDialogs, which answers in order and records each box.
#ifndef PLATFORM_DIALOGS_H
#define PLATFORM_DIALOGS_H

#include <deque>
#include <string>
#include <vector>

namespace plat {

enum class MsgKind { Warning, Error, Information, Confirmation, Plain };

// Button sets, as bits.
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr unsigned mbAbortIgnore = mbAbort | mbIgnore;
constexpr unsigned mbOKCancel = mbOK | mbCancel;

// Answers (the class library's modal results).
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class DialogService {
public:
    virtual ~DialogService() = default;
    // Texts are code page 932.
    virtual int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons) = 0;
    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Returns true on OK; value holds the edited text then.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // File dialogs: a code-page-932 path, or "" when cancelled. filter is Qt's filter syntax (code page 932).
    virtual std::string OpenFileName(const std::string& caption, const std::string& folder, const std::string& filter) = 0;
    virtual std::string SaveFileName(const std::string& caption, const std::string& folder, const std::string& filter) = 0;
    // Colour 0x00BBGGRR; false when cancelled.
    virtual bool PickColor(unsigned& color) = 0;
};

// The service in force (the Qt one unless a test installed another).
DialogService& Dialogs();
// Installs service (not owned); nullptr restores the Qt one.
void SetDialogs(DialogService* service);

class QtDialogs : public DialogService {
public:
    int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons) override;
    void ShowMessage(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    std::string OpenFileName(const std::string& caption, const std::string& folder, const std::string& filter) override;
    std::string SaveFileName(const std::string& caption, const std::string& folder, const std::string& filter) override;
    bool PickColor(unsigned& color) override;
};

// Test double. Every box is recorded; answers are taken in order from the queue. With the queue
// empty a box answers with its first button in the order OK, Yes, Abort, Ignore, No, Cancel,
// an input query with Cancel and a file dialog with "".
class ScriptedDialogs : public DialogService {
public:
    struct Box {
        std::string what;     // "message", "show", "input", "open", "save", "color"
        MsgKind kind = MsgKind::Plain;
        std::string text;     // code page 932; for an input query the prompt
        unsigned buttons = 0;
        std::string caption;
    };
    struct Answer {
        int result = mrOk;
        std::string text;     // for input queries and file dialogs
    };

    ScriptedDialogs() { SetDialogs(this); }
    ~ScriptedDialogs() override { SetDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void Queue(int result, std::string text = {}) { answers.push_back({result, std::move(text)}); }

    int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons) override;
    void ShowMessage(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    std::string OpenFileName(const std::string& caption, const std::string& folder, const std::string& filter) override;
    std::string SaveFileName(const std::string& caption, const std::string& folder, const std::string& filter) override;
    bool PickColor(unsigned& color) override;

    std::vector<Box> boxes;
    std::deque<Answer> answers;

private:
    bool Next(Answer& answer);
};

}  // namespace plat

#endif
