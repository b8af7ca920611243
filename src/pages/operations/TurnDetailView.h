#pragma once

#include "model/GatewayRecords.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <optional>

namespace olvane::ui {
class Card;
class ReadingText;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// One rating button of the detail pane: the emoji on the pill fill while the turn holds its
// rating, dimmed and disabled while a rating of the turn is on its way. It reads as checked to
// accessibility while active, but only the engine's answer changes that, never the click.
class TurnRateButton : public QAbstractButton
{
    Q_OBJECT
public:
    TurnRateButton(const QString &emoji, const QString &accessibleName, qint64 value, QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    bool isActive() const { return isChecked(); }
    void setActive(bool active);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void nextCheckState() override { }

private:
    qint64 m_value;
};

// The selected turn in full: model and cost with the two rating buttons, the user's message,
// the assistant's answer and, when the engine holds one, the read-only correction. Built once;
// setTurn changes its texts in place.
class TurnDetailView : public QScrollArea
{
    Q_OBJECT
public:
    explicit TurnDetailView(QWidget *parent = nullptr);

    // The turn shown, and whether its rating request runs (both buttons busy).
    void setTurn(const model::ProxyTurnRecord &turn, const std::optional<QString> &ratingInFlight);

    const model::ProxyTurnRecord &turn() const { return m_turn; }
    TurnRateButton *upButton() const { return m_up; }
    TurnRateButton *downButton() const { return m_down; }
    ui::Card *correctionPanel() const { return m_correction; }

Q_SIGNALS:
    void rate(const QString &turnId, qint64 rating);

private:
    model::ProxyTurnRecord m_turn;
    ui::ZelLabel *m_model;
    ui::ZelLabel *m_cost;
    TurnRateButton *m_up;
    TurnRateButton *m_down;
    ui::ReadingText *m_userText;
    ui::ReadingText *m_assistantText;
    ui::Card *m_correction;
    ui::ReadingText *m_correctionText;
};

} // namespace olvane::pages
