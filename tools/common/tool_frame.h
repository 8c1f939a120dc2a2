// The window shape the package utility, the extract tool and the converter share: a banner
// picture, a log memo that shows each line at once, and one dropped file at a time.
#ifndef TOOLS_COMMON_TOOL_FRAME_H
#define TOOLS_COMMON_TOOL_FRAME_H

#include <QApplication>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;

namespace tools {

class TToolForm : public QWidget {
    Q_OBJECT
public:
    // caption and banner title are code page 932; the banner is bannerWidth x 130 pixels.
    TToolForm(const std::string& caption, const std::string& bannerTitle, int bannerWidth, QWidget* parent = nullptr);

    // Appends a line and lets the window process pending events, so the log shows while work goes on.
    void Log(const std::string& line);
    void ClearLog();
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
    std::optional<std::string> TakeOneDroppedFile(const std::vector<std::string>& files);
    // Every local file of a drop goes here.
    virtual void FilesDropped(const std::vector<std::string>& files) = 0;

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
    // The settings page of the package tools: the file row, the kind group and the action button
    // at the bottom right. Both buttons are off during a run; Enter in the file field acts too.
    void LayOutSettingPage(QVBoxLayout* page, QLabel* fileLabel, QLineEdit* fileEdit, QPushButton* browse,
                           QLabel* kindLabel, std::initializer_list<QRadioButton*> kinds, QPushButton* action,
                           const std::function<void()>& onBrowse, const std::function<void()>& onAction);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QTabWidget* PageControl = nullptr;
    QWidget* tabSetting = nullptr;
    QWidget* tabLog = nullptr;

private:
    void SetRunning(bool running);

    QVBoxLayout* body_ = nullptr;
    std::vector<QWidget*> locked_;
    bool busy_ = false;
    bool centred_ = false;
};

// The application object of the tools: shows an exception that reaches the top in the
// standard error box instead of ending the program.
class TToolApplication : public QApplication {
public:
    TToolApplication(int& argc, char** argv, const std::string& title);
    bool notify(QObject* receiver, QEvent* event) override;
};

// A bold label named name (for tests that find it) showing text (code page 932).
QLabel* BoldLabel(const char* name, const std::string& text);

template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Runs a handler so that no exception reaches the event loop: it is shown in the error box.
void ShowError(const std::exception& e);
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// The program's first argument (code page 932), or empty.
std::string FirstArgument(const QApplication& app);
// Shows the form and runs the event loop. With ZORBEL_QUIT_AFTER_SHOW set in the environment,
// prints the window title and the edit fields once the window is shown and quits (used by the
// start-up test).
int RunToolForm(QApplication& app, TToolForm& form);

}  // namespace tools

#endif
