/*
 * Builds three header strips out of labels, an icon button and box layouts, then paints only their
 * backgrounds and bottom rules. Each constructor lays its children out once. Each paintEvent fills
 * colours resolved against the widget and draws a one-pixel rule along the bottom edge, and the
 * layouts' bottom margins leave room for that rule. The page header and the band share the panel
 * fill and full-strength rule, while the modal header draws only a soft rule over whatever lies
 * behind it.
 */
#include "ui/Headers.h"

#include "ui/Buttons.h"
#include "ui/Painting.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"
#include "ui/ZelFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::ui {

ZELModalHeader::ZELModalHeader(const QString &title, const std::optional<QString> &subtitle, std::function<void()> onClose,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 14);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLabel = new ZelLabel(title, withTracking(systemFont(16, QFont::DemiBold), -0.2), ZEL::ink, this);
    titleLabel->setWordWrap(true);
    titleLabel->setObjectName(QStringLiteral("title"));
    texts->addWidget(titleLabel);
    if (subtitle) {
        auto *sub = new ZelLabel(*subtitle, systemFont(11.5), ZEL::inkMid, this);
        sub->setWordWrap(true);
        sub->setObjectName(QStringLiteral("subtitle"));
            texts->addWidget(sub);
    }
    // Stretch factor 1 gives the text column all spare width, which pushes the close button to the
    // right edge.
    row->addLayout(texts, 1);
    auto *close = new ZELIconButton(QStringLiteral("xmark"), 24, 10, tr("Close"), std::move(onClose), this);
    close->setKeyboardReachable();
    row->addWidget(close, 0, Qt::AlignTop);
    // Top alignment keeps a wrapped, multi-line title level with the button instead of centring
    // both in the taller row.
    row->setAlignment(texts, Qt::AlignTop);
}

void ZELModalHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    fillBottomRule(p, QRectF(rect()), ZEL::hairlineSoft.resolve(this));
}

ZELPageHeader::ZELPageHeader(const QString &title, const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The rule's 1 pt lies under the strip.
    row->setContentsMargins(28, 18, 28, 18 + 1);
    row->setSpacing(16);
    auto *titleLabel = new ZelLabel(title, ZELFonts::brand(22), ZEL::ink, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    row->addWidget(titleLabel);
    row->addStretch(1);
    for (QWidget *action : actions)
        row->addWidget(action);
    // A fixed vertical policy keeps the strip at its hinted height when the page grows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZELPageHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    // The fill stops one pixel short so the rule drawn next owns the bottom row.
    p.fillRect(r.adjusted(0, 0, 0, -1), ZEL::bgPanel.resolve(this));
    fillBottomRule(p, r, ZEL::hairline.resolve(this));
}

ZELHeaderBand::ZELHeaderBand(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 1);
    box->setSpacing(0);
    auto *inset = new QWidget(this);
    inset->setObjectName(QStringLiteral("bandContent"));
    auto *insetBox = new QHBoxLayout(inset);
    insetBox->setContentsMargins(28, 16, 28, 16);
    // Reparenting into the inset makes content a child of the band's widget tree, so Qt deletes it
    // along with the band.
    content->setParent(inset);
    insetBox->addWidget(content);
    box->addWidget(inset);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZELHeaderBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r.adjusted(0, 0, 0, -1), ZEL::bgPanel.resolve(this));
    fillBottomRule(p, r, ZEL::hairline.resolve(this));
}

} // namespace olvane::ui
