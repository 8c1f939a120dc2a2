/*
 * Builds the shared tool window and keeps its log readable during long work. The constructor draws
 * the banner and prepares the log memo and its one-shot timer; BuildPages or BuildLogOnly then
 * places the body below the banner, and LayOutSettingPage wires the file row to the handlers. A
 * run goes through RunWithFile, where a TRun disables the locked controls and drops. While busy,
 * Log holds lines in pendingLog_ and flushes them at once or after kLogInterval, leaving late ones
 * to the timer. TRun's destructor flushes what is left before clearing busy.
 */
#include "tools/common/tool_frame.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/qtext.h"

namespace tools {

namespace {

// The banner pixmap and the label's fixed size both use this height, so the picture fills the
// label exactly.
constexpr int kBannerHeight = 130;

// The IPA fonts stand in for the Japanese system fonts; without them Qt's fallback decides.
QFont JapaneseFont(const QFont& base) {
    QFont font = base;
    // Only when that family is installed; otherwise the base font comes back unchanged.
    if (QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) font.setFamily(QStringLiteral("IPAGothic"));
    return font;
}

// The text rectangles keep 16 pixels from each side, so their width is width - 32; a 480-pixel
// banner gives 448-pixel rectangles.
QPixmap MakeBanner(int width, const std::string& title) {
    QPixmap banner(width, kBannerHeight);
    QPainter painter(&banner);
    QLinearGradient gradient(0, 0, width, kBannerHeight);
    gradient.setColorAt(0, QColor(24, 40, 96));
    gradient.setColorAt(1, QColor(96, 144, 208));
    painter.fillRect(banner.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = JapaneseFont(painter.font());
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(16, 16, width - 32, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillery３"));
    font.setPixelSize(18);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(16, 70, width - 32, 40), Qt::AlignLeft | Qt::AlignVCenter, plat::ToQ(title));
    return banner;
}

}  // namespace

TToolForm::TToolForm(const std::string& caption, const std::string& bannerTitle, int bannerWidth, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(plat::ToQ(caption));
    setFont(JapaneseFont(font()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A dialog border: the window keeps the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    imgBanner = new QLabel(this);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setFixedSize(bannerWidth, kBannerHeight);
    imgBanner->setPixmap(MakeBanner(bannerWidth, bannerTitle));
    layout->addWidget(imgBanner);
    // Kept so BuildPages or BuildLogOnly, called after construction, can add the body below the
    // banner.
    body_ = layout;
    // Created without a parent; it gets one when BuildPages or BuildLogOnly puts it into a layout.
    memLog = new QPlainTextEdit;
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logTimer_ = new QTimer(this);
    logTimer_->setSingleShot(true);
    logTimer_->setInterval(static_cast<int>(kLogInterval));
    // The timer path shows lines held within the interval when no further Log call comes to flush
    // them.
    connect(logTimer_, &QTimer::timeout, this, [this] { AppendPendingLog(); });
    setAcceptDrops(true);
}

void TToolForm::LayOutSettingPage(QVBoxLayout* page, TFileRow row, const std::function<void()>& onBrowse,
                                  const std::function<void()>& onAction) {
    // row_ is read later by BrowseForFile, TakeDroppedFile, RunWithFile and keyPressEvent; until
    // this call row_.action is null, so Enter goes to QWidget.
    row_ = std::move(row);
    row_.action->setDefault(true);
    page->addWidget(row_.label);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(row_.edit, 1);
    fileRow->addWidget(row_.browse);
    page->addLayout(fileRow);
    page->addSpacing(8);
    page->addWidget(row_.kindLabel);
    for (QRadioButton* kind : row_.kinds) page->addWidget(kind);
    page->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(row_.action);
    page->addLayout(buttonRow);

    // Listed so SetRunning disables both buttons for the length of a run.
    LockWhileRunning(row_.browse);
    LockWhileRunning(row_.action);
    connect(row_.browse, &QPushButton::clicked, this, [onBrowse] { Guarded(onBrowse); });
    connect(row_.action, &QPushButton::clicked, this, [onAction] { Guarded(onAction); });
}

void TToolForm::BrowseForFile() {
    if (Busy()) return;
    const std::filesystem::path path = plat::Dialogs().OpenFileName("", {}, row_.filter);
    // An empty path means the dialog was cancelled, and the field keeps its text.
    if (path.empty()) return;
    row_.edit->setText(plat::ShownPath(path));
    // Browsing selects the first kind only when the row asks for it; a drop always selects it.
    if (row_.browseSelectsFirstKind && !row_.kinds.empty()) row_.kinds.front()->setChecked(true);
}

void TToolForm::TakeDroppedFile(const std::vector<std::filesystem::path>& files) {
    if (Busy()) return;
    const auto file = TakeOneDroppedFile(files);
    if (!file) return;
    row_.edit->setText(plat::ShownPath(*file));
    if (!row_.kinds.empty()) row_.kinds.front()->setChecked(true);
    // Back to the settings page, so the user sees the file that was taken.
    PageControl->setCurrentWidget(tabSetting);
}

void TToolForm::RunWithFile(const std::function<void(const std::filesystem::path&)>& work) {
    if (Busy()) return;
    const QString text = row_.edit->text();
    if (text.isEmpty()) {
        plat::Dialogs().MessageDlg(row_.missingFile, plat::MsgKind::Error, plat::mbOK);
        return;
    }
    // The run lasts until work returns or throws; the destructor then flushes the log and
    // re-enables the controls.
    const TRun run(*this);
    PageControl->setCurrentWidget(tabLog);
    // A blank line separates runs; as the run's first line it shows at once.
    Log(std::string());
    work(plat::HostPathFromQ(text));
}

void TToolForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !row_.action) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A push button with the focus takes Enter itself; any other control passes it to the default.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // With no push button focused, the default action button gets the press.
    QPushButton* target = focused ? focused : row_.action;
    if (target->isEnabled() && target->isVisible()) target->click();
    event->accept();
}

QVBoxLayout* TToolForm::BuildPages(const std::string& settingCaption, const std::string& logCaption) {
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // As wide as the banner, so the tabs line up under it.
    PageControl->setFixedSize(imgBanner->width(), 250);
    tabSetting = new QWidget;
    tabSetting->setObjectName(QStringLiteral("tabSetting"));
    tabLog = new QWidget;
    tabLog->setObjectName(QStringLiteral("tabLog"));
    PageControl->addTab(tabSetting, plat::ToQ(settingCaption));
    PageControl->addTab(tabLog, plat::ToQ(logCaption));
    auto* logLayout = new QVBoxLayout(tabLog);
    logLayout->addWidget(memLog);
    body_->addWidget(PageControl);
    // The returned layout belongs to tabSetting; the tool adds its controls there.
    return new QVBoxLayout(tabSetting);
}

void TToolForm::BuildLogOnly() {
    auto* holder = new QWidget(this);
    holder->setFixedWidth(imgBanner->width());
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 4, 4, 4);
    memLog->setMinimumHeight(200);
    layout->addWidget(memLog);
    body_->addWidget(holder);
}

void TToolForm::Log(const std::string& line) { Log(plat::ToQ(line)); }

void TToolForm::Log(const QString& line) {
    // Outside a run each line shows at once, with an event pump.
    if (!busy_) {
        memLog->appendPlainText(line);
        plat::ProcessMessages();
        return;
    }
    pendingLog_.append(line);
    // The run's first line shows at once, later ones once the interval has passed.
    if (!flushedInRun_ || plat::TickReached(plat::GetTickCount(), lastFlush_ + kLogInterval)) {
        FlushLog();
        return;
    }
    // Started only when idle, so the wait counts from the first held line and is not pushed back
    // by later ones.
    if (!logTimer_->isActive()) logTimer_->start();
}

void TToolForm::AppendPendingLog() {
    // Stopped because FlushLog also calls this directly. The timestamp is taken even with nothing
    // pending, so the interval always restarts here.
    logTimer_->stop();
    lastFlush_ = plat::GetTickCount();
    flushedInRun_ = true;
    if (pendingLog_.isEmpty()) return;
    // One paragraph per line, as if each had been appended alone.
    memLog->appendPlainText(pendingLog_.join(QLatin1Char('\n')));
    pendingLog_.clear();
}

void TToolForm::FlushLog() {
    AppendPendingLog();
    plat::ProcessMessages();
}

void TToolForm::ClearLog() {
    // Held lines are dropped too, so they cannot reappear after the clear; a running timer then
    // finds an empty list.
    pendingLog_.clear();
    memLog->clear();
}

std::optional<std::filesystem::path> TToolForm::TakeOneDroppedFile(const std::vector<std::filesystem::path>& files) {
    // An empty list can come from a drop that held only non-local URLs.
    if (files.empty()) {
        Log(plat::J("ファイルがドロップされていません"));
        return std::nullopt;
    }
    if (files.size() > 1) {
        Log(plat::J("複数ファイルのドロップには対応していません"));
        return std::nullopt;
    }
    return files.front();
}

void TToolForm::dragEnterEvent(QDragEnterEvent* event) {
    // Refused while busy, in addition to SetRunning switching drops off.
    if (!busy_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TToolForm::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> files;
    // Non-local URLs are skipped, not rejected.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(plat::HostPathFromQ(url.toLocalFile()));
    event->acceptProposedAction();
    Guarded([&] { FilesDropped(files); });
}

void TToolForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres the window; later shows keep where the user moved it.
    if (centred_ || !screen()) return;
    centred_ = true;
    const QRect area = screen()->availableGeometry();
    // E.g. an area of 1920x1080 at the origin has centre (959, 539), so a 480x380 window goes to
    // (719, 349).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

TToolForm::TRun::TRun(TToolForm& form) : form_(form) { form_.SetRunning(true); }
TToolForm::TRun::~TRun() {
    // The rest of the log shows while the run still counts as running, so that what the last
    // pump lets in (a second press, a drop) is refused like any other during the run.
    form_.FlushLog();
    form_.SetRunning(false);
}

void TToolForm::SetRunning(bool running) {
    busy_ = running;
    // Reset so the next run's first line shows immediately.
    flushedInRun_ = false;
    for (QWidget* widget : locked_) widget->setEnabled(!running);
    setAcceptDrops(!running);
}

TToolApplication::TToolApplication(int& argc, char** argv, const std::string& title)
    : plat::TGuardedApplication(argc, argv, title) {
    // The application font too, so widgets outside the form get IPAGothic when it is installed.
    setFont(JapaneseFont(font()));
}

std::filesystem::path FirstArgument(int argc, char** argv) {
    // argv[1] is checked for null as well as argc.
    return argc > 1 && argv[1] ? std::filesystem::path(argv[1]) : std::filesystem::path();
}

int RunToolForm(QApplication& app, TToolForm& form) {
    form.show();
    // Only the variable's presence counts, not its value.
    if (std::getenv("ZORBEL_QUIT_AFTER_SHOW")) {
        // A zero-time single shot runs once exec has started the loop, after the show has been
        // processed.
        QTimer::singleShot(0, &app, [&app, &form] {
            std::printf("shown=%d title=%s\n", form.isVisible() ? 1 : 0, form.windowTitle().toStdString().c_str());
            for (const QLineEdit* edit : form.findChildren<QLineEdit*>())
                std::printf("%s=%s\n", edit->objectName().toStdString().c_str(), edit->text().toStdString().c_str());
            std::fflush(stdout);
            app.quit();
        });
    }
    return app.exec();
}

// The label has no parent; the caller adds it to a layout.
QLabel* BoldLabel(const char* name, const std::string& text) {
    auto* label = new QLabel(plat::ToQ(text));
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace tools
