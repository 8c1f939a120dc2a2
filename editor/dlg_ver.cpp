/*
 * Builds the version dialog: a raised white panel holding a painted icon beside a column of four
 * labels, and a default OK button that accepts. The version and command-version labels are filled
 * in each time the dialog is shown.
 */
#include "editor/dlg_ver.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/Cmd_controls.h"
#include "editor/Dlg_place.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

namespace {


// The program's picture: a quill over a sheet, drawn on a 32 x 32 grid.
QPixmap DrawProgramIcon() {
    // A transparent fill, so only the painted sheet and quill show on the panel.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(Qt::white);
    // The sheet is drawn first so that the quill later paints over it.
    p.drawRect(QRectF(4, 6, 18, 22));
    p.setPen(QColor(120, 120, 140));
    // Ruled lines at y 12, 16, 20 and 24.
    for (int y = 12; y <= 24; y += 4) p.drawLine(8, y, 17, y);
    QPainterPath quill;
    quill.moveTo(14, 24);
    // Two cubic curves run out to the tip at (30, 2) and back to (14, 24), closing a leaf shape
    // that is filled blue.
    quill.cubicTo(18, 14, 24, 6, 30, 2);
    quill.cubicTo(28, 10, 22, 18, 14, 24);
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(QColor(40, 90, 190));
    p.drawPath(quill);
    return pixmap;
}

}  // namespace

TfrmVersion::TfrmVersion(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmVersion"));
    setWindowTitle(plat::QJ("バージョン情報"));
    CenterOnOwnerWhenShown(owner, *this);  // over the main window, as the command dialogs stand
    Panel = Named(new QFrame(this), "Panel");
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Raised);
    // Auto-fill with a white Window colour is what makes the panel's background white.
    Panel->setAutoFillBackground(true);
    QPalette white = Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel->setPalette(white);
    ProgramIcon = Named(new QLabel(Panel), "ProgramIcon");
    ProgramIcon->setPixmap(DrawProgramIcon());
    ProductName = Named(new QLabel(plat::QJ("Quillery３"), Panel), "ProductName");
    QFont product = ProductName->font();
    product.setBold(true);
    product.setPointSizeF(product.pointSizeF() * 1.5);
    ProductName->setFont(product);
    lblVersion = Named(new QLabel(Panel), "lblVersion");
    lblComment = Named(new QLabel(QStringLiteral("Game Creative Tool - Quillery Third -"), Panel), "lblComment");
    lblCmdVer = Named(new QLabel(Panel), "lblCmdVer");
    auto* texts = new QVBoxLayout;
    for (QLabel* label : {ProductName, lblVersion, lblComment, lblCmdVer}) texts->addWidget(label);
    auto* inside = new QHBoxLayout(Panel);
    // The icon stays at the top, while the labels' layout takes the extra width (stretch 1).
    inside->addWidget(ProgramIcon, 0, Qt::AlignTop);
    inside->addLayout(texts, 1);

    OKButton = Named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel, 1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
}

void TfrmVersion::showEvent(QShowEvent* event) {
    // The base showEvent runs first; the labels are then refreshed on every show.
    QDialog::showEvent(event);
    plat::Guarded([this] { FormShow(); });
}

void TfrmVersion::FormShow() {
    // Three decimals: for example, 1.5 becomes "Version 1.500".
    lblVersion->setText(QStringLiteral("Version ") + QString::number(kProgramVersion, 'f', 3));
    lblCmdVer->setText(QStringLiteral("Command Version : ") + QString::number(kEditorCommandVersion));
}

}  // namespace editor
