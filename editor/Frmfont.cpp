/*
 * A modal slider dialog that returns a signed font-size step or a wait time in tenths of a second.
 * Execute reads Mode to set the title and range, resets the slider to zero and runs the dialog.
 * Every slider move refreshes the value label through TrackBarChange and UpdateLabel, whose format
 * also depends on Mode.
 */
#include "editor/Frmfont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace editor {

TfrmFontSetting::TfrmFontSetting(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFontSetting"));
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setTickPosition(QSlider::TicksBelow);
    // Ticks fall every 2 positions, and a page step of 1 makes a click on the groove move one
    // position.
    TrackBar->setTickInterval(2);
    TrackBar->setPageStep(1);
    lblValue = new QLabel(this);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblValue->setMinimumWidth(40);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });

    auto* top = new QHBoxLayout();
    top->addWidget(TrackBar, 1);
    top->addWidget(lblValue);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(260, 90);
}

int TfrmFontSetting::Execute(int x, int y) {
    move(x, y);
    if (Mode == 2) {
        setWindowTitle(QString::fromUtf8("ウェイトタイム設定"));
        TrackBar->setRange(0, 20);
    } else {
        setWindowTitle(QString::fromUtf8("フォントサイズ変更"));
        TrackBar->setRange(-10, 10);
    }
    // setValue(0) emits no change when the slider already sits at 0, so the label is refreshed by
    // hand below.
    TrackBar->setValue(0);
    UpdateLabel();
    // Cancelling returns 0, the same as accepting the zero position.
    return exec() == QDialog::Accepted ? TrackBar->value() : 0;
}

void TfrmFontSetting::TrackBarChange() { UpdateLabel(); }

void TfrmFontSetting::UpdateLabel() {
    const int position = TrackBar->value();
    // Wait times show tenths as seconds: 15 gives "1.5s", 20 gives "2.0s". Font steps carry a
    // sign: 3 gives "+3", 0 gives "+0", -4 gives "-4".
    if (Mode == 2)
        lblValue->setText(QStringLiteral("%1.%2s").arg(position / 10).arg(position % 10));
    else
        lblValue->setText(position >= 0 ? QStringLiteral("+%1").arg(position) : QString::number(position));
}

}  // namespace editor
