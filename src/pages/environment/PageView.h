#pragma once

#include "pages/environment/PageState.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace olvane::ui {
class ErrorStateView;
class MessageBanner;
} // namespace olvane::ui

namespace olvane::pages {

// The widget half of a page. It paints the page background (the only place that does), tells
// its state when it comes on and leaves the screen, and shows the state's failure the kit's one
// way: the inline banner while the state lists something, the error state with "Retry" (and the
// spinner while loading) when it lists nothing. A subclass builds its content once in its
// constructor and updates it through setters on the state's changed(); it rebuilds a part only
// when that part's structure changes.
class PageView : public QWidget
{
    Q_OBJECT
public:
    // Where the inline banner goes: above the content, inside the page's own layout, or nowhere
    // (a view that reports in a status line of its own).
    enum class BannerPlacement { aboveContent, placedByPage, none };

    PageState *pageState() const { return m_state; }
    // The page's one inline banner; a page that places it itself puts it in its own layout.
    ui::MessageBanner *banner() const { return m_banner; }
    // What the page shows now: its content, the error state or the loading pane.
    QWidget *currentView() const;

protected:
    PageView(PageState *state, QWidget *parent);

    // The content, built once; called from the subclass's constructor.
    void setContent(QWidget *content, BannerPlacement placement = BannerPlacement::aboveContent);

    // The page background; a view that is not a dashboard page (a floating panel) paints its own.
    virtual void paintBackground(QPainter &painter);

    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void applyFailure();

    PageState *m_state;
    QStackedLayout *m_stack;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_loadingPane;
    ui::MessageBanner *m_banner;
    bool m_bannerShown = true;
    QPointer<ui::ErrorStateView> m_errorState;
    QString m_errorShown;
};

} // namespace olvane::pages
