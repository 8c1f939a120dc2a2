// The window shape the package utility, the extract tool and the converter share: a banner
// picture, a log memo that keeps up with the work, and one dropped file at a time.
#ifndef TOOLS_COMMON_TOOL_FRAME_H
#define TOOLS_COMMON_TOOL_FRAME_H

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/program.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace tools {

class TToolForm : public QWidget {
    Q_OBJECT
public:
    // caption and banner title are code page 932; the banner is bannerWidth x 130 pixels.
    TToolForm(const std::string& caption, const std::string& bannerTitle, int bannerWidth, QWidget* parent = nullptr);

    // Appends a line and lets the window process pending events, so the log shows while work
    // goes on. During a run the lines reach the memo in batches, at most kLogInterval apart (and
    // at the run's end): a repaint and an event pump per line would cost more than the work.
    void Log(const std::string& line);  // code page 932
    void Log(const char* line) { Log(std::string(line)); }
    void Log(const QString& line);
    void ClearLog();
    static constexpr uint32_t kLogInterval = 80;  // milliseconds
    // True while a run is going on; a second press or drop meanwhile is refused.
    bool Busy() const { return busy_; }

    QLabel* imgBanner = nullptr;
    QPlainTextEdit* memLog = nullptr;

protected:
    // The two-page shape (settings page first, the log on the second page); returns the
    // settings page's layout for the tool's controls.
    QVBoxLayout* BuildPages(const std::string& settingCaption, const std::string& logCaption);
    // The log alone below the banner (the converter's shape).
    void BuildLogOnly();

    // Of the dropped files, the one to use; logs the shared refusal for none or several.
    std::optional<std::filesystem::path> TakeOneDroppedFile(const std::vector<std::filesystem::path>& files);
    // Every local file of a drop goes here.
    virtual void FilesDropped(const std::vector<std::filesystem::path>& files) = 0;

    // Marks a run from construction to destruction: the listed controls and drops are off meanwhile.
    class TRun {
    public:
        explicit TRun(TToolForm& form);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TToolForm& form_;
    };
    void LockWhileRunning(QWidget* widget) { locked_.push_back(widget); }

    // The settings page of the package tools: a file row, a group of kinds and the action button.
    struct TFileRow {
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* browse = nullptr;
        QLabel* kindLabel = nullptr;
        std::vector<QRadioButton*> kinds;  // the first is the one a dropped file selects
        QPushButton* action = nullptr;     // the default button
        std::string filter;                // of the open dialog (code page 932)
        bool browseSelectsFirstKind = false;
        std::string missingFile;           // the error box's text when the field is empty
    };
    // Lays the row out (action at the bottom right) and wires the buttons to the handlers below.
    void LayOutSettingPage(QVBoxLayout* page, TFileRow row, const std::function<void()>& onBrowse,
                           const std::function<void()>& onAction);
    // The shared handlers: the open dialog into the field; one dropped file into the field;
    // the empty-field box, or the log page and a run of work with the field's file.
    void BrowseForFile();
    void TakeDroppedFile(const std::vector<std::filesystem::path>& files);
    void RunWithFile(const std::function<void(const std::filesystem::path&)>& work);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Return or Enter pressed anywhere but on a push button presses the default button.
    void keyPressEvent(QKeyEvent* event) override;

    QTabWidget* PageControl = nullptr;
    QWidget* tabSetting = nullptr;
    QWidget* tabLog = nullptr;

private:
    void SetRunning(bool running);
    // The lines held back into the memo; FlushLog also lets the window process events.
    void AppendPendingLog();
    void FlushLog();

    QVBoxLayout* body_ = nullptr;
    QStringList pendingLog_;
    QTimer* logTimer_ = nullptr;  // shows held lines when an event loop runs (a box, a pump)
    uint32_t lastFlush_ = 0;
    bool flushedInRun_ = false;
    TFileRow row_;
    std::vector<QWidget*> locked_;
    bool busy_ = false;
    bool centred_ = false;
};

// The application object of the tools: installs the real services, speaks Japanese in Qt's own
// dialogs, and shows an exception that reaches the top in the standard error box instead of
// ending the program.
class TToolApplication : public plat::TGuardedApplication {
public:
    TToolApplication(int& argc, char** argv, const std::string& title);
};

// A bold label named name (for tests that find it) showing text (code page 932).
QLabel* BoldLabel(const char* name, const std::string& text);

template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

using plat::Guarded;

// The program's first argument as the file system spells it, or empty.
std::filesystem::path FirstArgument(int argc, char** argv);
// Shows the form and runs the event loop. With ZORBEL_QUIT_AFTER_SHOW set in the environment,
// prints the window title and the edit fields once the window is shown and quits (used by the
// start-up test).
int RunToolForm(QApplication& app, TToolForm& form);

}  // namespace tools

#endif
