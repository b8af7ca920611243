/*
 * Builds the router page: a title, a framed query editor, the "Test Intent" button with a spinner,
 * an error line and a result card listing the state's model through ResultRowDelegate. Each edit
 * goes to RouterState::setQuery, and the button runs runTest. Both the state's changed signal and
 * the button's finished signal call refresh, which derives every enablement and visibility from
 * the state alone. The view takes ownership of the state by reparenting it.
 */
#include "pages/operations/RouterView.h"

#include "ui/AsyncButton.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/KeyboardScroll.h"
#include "ui/LoadState.h"
#include "ui/Pointer.h"
#include "ui/RowDelegate.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using ui::Spacing::all;

namespace {

constexpr ui::TextStyle pageTitle{28, QFont::Normal, false, 0, true};
constexpr int pageMargin = 20;
constexpr int editorHeight = 100;
constexpr int keyColumnWidth = 120;
constexpr int rowGap = 6;

// One entry: the key in a fixed column, the value wrapping beside it.
class ResultRowDelegate : public ui::RowDelegate
{
public:
    explicit ResultRowDelegate(QObject *parent)
        : RowDelegate(0, parent)
    {
        // Rows hold nothing to act on, so hovering draws nothing.
        setPaintsHover(false);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row is as tall as the tallest of the wrapped value, the wrapped key and one line. A
        // key that wraps to two lines in its 120 px column, next to a one-line value, gives a
        // two-line row.
        const qreal width = listRowWidth(option);
        const QFontMetricsF metrics(font());
        // The 1e6 height lets boundingRect wrap the text freely and report its full height.
        const QRectF value = metrics.boundingRect(QRectF(0, 0, valueWidth(width), 1e6), valueFlags,
                                                  index.data(RouterResultModel::ValueRole).toString());
        const QRectF key = metrics.boundingRect(QRectF(0, 0, keyColumnWidth, 1e6), valueFlags,
                                                index.data(RouterResultModel::KeyRole).toString());
        // The one-line floor keeps a row with an empty key and value visible.
        return {int(width), int(std::ceil(std::max({value.height(), key.height(), metrics.height()})))};
    }

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *widget = option.widget;
        const QRectF rect = option.rect;
        painter.setFont(font());
        painter.setPen(ZEL::inkMid.resolve(widget));
        // The key is drawn in mid ink and wraps inside the fixed column; the value starts right
        // after it.
        painter.drawText(QRectF(rect.left(), rect.top(), keyColumnWidth, rect.height()), valueFlags,
                         index.data(RouterResultModel::KeyRole).toString());
        painter.setPen(ZEL::ink.resolve(widget));
        painter.drawText(QRectF(rect.left() + keyColumnWidth, rect.top(), valueWidth(rect.width()), rect.height()), valueFlags,
                         index.data(RouterResultModel::ValueRole).toString());
    }

private:
    static constexpr int valueFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    static QFont font() { return ui::TextRole::monoCaption.font(); }
    // Clamped to 1, so a row narrower than the key column still gets a positive width: a 100 px
    // row gives 1, not -20.
    static qreal valueWidth(qreal rowWidth) { return std::max<qreal>(1, rowWidth - keyColumnWidth); }
};

} // namespace

// PageView keeps the new state; m_state is that same pointer cast back to its real type.
RouterView::RouterView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new RouterState(environment), parent)
    , m_state(static_cast<RouterState *>(pageState()))
{
    // Parenting to the view makes the view delete the state.
    m_state->setParent(this);

    auto *content = new QWidget;
    auto *column = ui::column(content, ui::Spacing::l, all(pageMargin));
    column->addWidget(ui::label(pageTitle, u"Router"_s, ZEL::ink, content));
    column->addWidget(ui::label(ui::TextRole::callout, u"Test intent classification"_s, ZEL::inkMid, content));

    auto *frame = new ui::Card(content);
    frame->setFill(ZEL::bgPage);
    frame->setStroke(ZEL::hairline, 1.0, 0.5);
    frame->setFixedHeight(editorHeight);
    m_editor = new QPlainTextEdit(frame);
    m_editor->setObjectName(u"routerQuery"_s);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setFont(ui::TextRole::body.font());
    // Tab moves focus to the next control instead of typing a tab into the query.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(u"Query"_s);
    ui::setTextColours(m_editor, ZEL::ink);
    ui::column(frame, 0, all(ui::Spacing::xxs))->addWidget(m_editor);
    // Every edit copies the whole plain text into the state; the query is sent exactly as typed.
    connect(m_editor, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setQuery(m_editor->toPlainText()); });
    column->addWidget(frame);

    auto *buttons = ui::row(nullptr, ui::Spacing::s);
    // The task holds a QPointer, so a press after the state is gone does nothing.
    m_test = new ui::AsyncButton([state = QPointer<RouterState>(m_state)]() -> QCoro::Task<void> {
        if (state)
            co_await state->runTest();
    }, u"Test Intent"_s, u"arrow.triangle.branch"_s, ui::ZELPrimary{}, content);
    // Refreshes after the task ends, also when runTest threw.
    connect(m_test, &ui::AsyncButton::finished, this, &RouterView::refresh);
    buttons->addWidget(m_test, 0, Qt::AlignVCenter);
    m_spinner = new ui::ZelSpinner(14, content);
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_errorLine = new QWidget(content);
    auto *errorRow = ui::row(m_errorLine, ui::Spacing::s);
    errorRow->addWidget(new ui::SymbolImage(u"exclamationmark.triangle.fill"_s, ui::SymbolSize::regular, ZEL::errorRed, m_errorLine));
    m_errorText = ui::label(ui::TextRole::body, {}, ZEL::errorRed, m_errorLine);
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    column->addWidget(m_errorLine);

    m_resultSection = new QWidget(content);
    auto *result = ui::column(m_resultSection, ui::Spacing::s);
    result->addWidget(ui::label(ui::TextRole::headline, u"Result"_s, ZEL::ink, m_resultSection));
    auto *panel = new ui::Card(m_resultSection);
    ui::zelGlass(panel, 0, ZEL::bgSurface);
    m_rows = new QListView(panel);
    m_rows->setObjectName(u"routerResult"_s);
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->viewport()->setAutoFillBackground(false);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_rows->setResizeMode(QListView::Adjust);
    // Half the gap on each side of a row gives rowGap (6 px) between neighbours; the panel margin
    // below subtracts that half so the outer padding stays Spacing::m.
    m_rows->setSpacing(rowGap / 2);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setModel(m_state->result());
    // The delegate is a child of the list and is deleted with it.
    m_rows->setItemDelegate(new ResultRowDelegate(m_rows));
    // Nothing in a row to act on: the keyboard stops on the result only while it scrolls, to scroll it.
    m_rows->setFocusPolicy(Qt::NoFocus);
    ui::KeyboardScroll::attach(m_rows, u"Result"_s);
    ui::column(panel, 0, all(ui::Spacing::m - rowGap / 2))->addWidget(m_rows);
    result->addWidget(panel, 1);
    // The result takes the height left; without one, the page keeps to the top.
    column->addWidget(m_resultSection, 1000);
    column->addStretch(1);

    setContent(content, BannerPlacement::none);
    connect(m_state, &PageState::changed, this, &RouterView::refresh);
    refresh();
}

void RouterView::refresh()
{
    // Allowed only for a non-blank query with no run in progress, which also blocks a second press
    // while one runs.
    m_test->setAllowed(m_state->canRun() && !m_state->isRunning());
    m_spinner->setVisible(m_state->isRunning());
    m_errorLine->setVisible(m_state->error().has_value());
    // Cleared when there is no error, so an old message never lingers in the hidden label.
    m_errorText->setText(m_state->error().value_or(QString()));
    // The result card appears only after a successful run; refresh while running hides it.
    m_resultSection->setVisible(m_state->hasResult());
}

} // namespace olvane::pages
