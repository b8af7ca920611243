#pragma once

#include "pages/environment/PageEnvironment.h"
#include "pages/overview/OverviewState.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace olvane::pages {

// The dashboard's home page: whether the engine runs and what it holds. A view over
// OverviewState that loads once when first shown and again when the engine comes back.
class OverviewView : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewView(const PageEnvironment &environment, QWidget *parent = nullptr);
    OverviewView(const PageEnvironment &environment, OverviewState::Timings timings, QWidget *parent = nullptr);

    OverviewState *state() const { return m_state; }

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();

    OverviewState *m_state;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_dynamic;
    bool m_loaded = false;
};

} // namespace olvane::pages
