// The one way the system asks or tells the user something in a box. Programs use the Qt
// implementation; tests install the scripted double of platform/testing.
#ifndef PLATFORM_DIALOGS_H
#define PLATFORM_DIALOGS_H

#include <QString>
#include <exception>
#include <filesystem>
#include <string>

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

// The answers a box gives, by the button pressed.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class DialogService {
public:
    virtual ~DialogService() = default;
    // Texts are code page 932. defaultButton is the one button (of buttons) that Return
    // presses: the choice the box's text recommends. 0 leaves the box's usual choice.
    int MessageDlg(const std::string& text, MsgKind kind, unsigned buttons, unsigned defaultButton = 0);
    // A plain message box with an OK button.
    void ShowMessage(const std::string& text);
    // The same boxes for texts that name host paths, which code page 932 may not hold.
    virtual int MessageBox(const QString& text, MsgKind kind, unsigned buttons, unsigned defaultButton = 0) = 0;
    virtual void ShowMessageBox(const QString& text) = 0;
    // Returns true on OK; value holds the edited text then.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // File dialogs: the chosen host path, or an empty one when cancelled. caption and filter
    // (Qt's filter syntax) are code page 932.
    virtual std::filesystem::path OpenFileName(const std::string& caption, const std::filesystem::path& folder,
                                               const std::string& filter) = 0;
    virtual std::filesystem::path SaveFileName(const std::string& caption, const std::filesystem::path& folder,
                                               const std::string& filter) = 0;
    // Colour 0x00BBGGRR; false when cancelled.
    virtual bool PickColor(unsigned& color) = 0;
};

// The service in force (the Qt one unless a test installed another).
DialogService& Dialogs();
// The standard error box for a failure (the exception's text).
void ShowError(const std::exception& e);

// Runs a handler so that no exception reaches the event loop: it is shown in the error box.
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

class QtDialogs : public DialogService {
public:
    int MessageBox(const QString& text, MsgKind kind, unsigned buttons, unsigned defaultButton = 0) override;
    void ShowMessageBox(const QString& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    std::filesystem::path OpenFileName(const std::string& caption, const std::filesystem::path& folder,
                                       const std::string& filter) override;
    std::filesystem::path SaveFileName(const std::string& caption, const std::filesystem::path& folder,
                                       const std::string& filter) override;
    bool PickColor(unsigned& color) override;
};

}  // namespace plat

#endif
