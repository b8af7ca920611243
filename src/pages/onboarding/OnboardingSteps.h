#pragma once

#include "model/McpSetupClientStatus.h"
#include "ui/Motion.h"

#include <QList>
#include <QWidget>

namespace olvane::ui {
class BusyButton;
class ElidedLabel;
class SymbolImage;
class Swatch;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

namespace olvane::pages {

class OnboardingState;

// Five short segments at the top of the wizard; those up to the current step are lit.
class ProgressRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int segments = 5;
    explicit ProgressRail(int step, QWidget *parent = nullptr);

    void setStep(int step);
    int litSegments() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<ui::Transition *> m_fills;
};

// The numbered caption over the connect, assistants and ready steps ("02 CONNECT").
QWidget *stepBadge(const QString &number, const QString &label, QWidget *parent);

// The welcome step: logo, headline, promise and "Get started".
class WelcomeStep : public QWidget
{
    Q_OBJECT
public:
    WelcomeStep(OnboardingState &state, QWidget *parent = nullptr);
};

// The connect step: waits for the local engine and reports how the check went.
class ConnectStep : public QWidget
{
    Q_OBJECT
public:
    ConnectStep(OnboardingState &state, QWidget *parent = nullptr);

    QString statusText() const;
    void refresh();

private:
    OnboardingState &m_state;
    QWidget *m_statusLine;
    ui::ZelSpinner *m_spinner;
    ui::Swatch *m_okDot;
    ui::Swatch *m_warningDot;
    ui::Swatch *m_errorDot;
    ui::ZelLabel *m_status;
    ui::ZelButton *m_primary;
};

// One detected AI client: its glyph, name and state, and "Connect" or the tick.
class OnboardingClientRow : public QWidget
{
    Q_OBJECT
public:
    OnboardingClientRow(const model::McpSetupClientStatus &client, QWidget *parent = nullptr);

    void setState(bool configuring, bool configured, const QString &error);
    QString appId() const { return m_client.appId; }

Q_SIGNALS:
    void configureRequested(const olvane::model::McpSetupClientStatus &client);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    model::McpSetupClientStatus m_client;
    ui::Transition m_hover;
    ui::ZelLabel *m_detail;
    ui::ElidedLabel *m_error;
    ui::SymbolImage *m_tick;
    ui::BusyButton *m_connect;
};

// The assistants step: the clients found here, each wired with one click.
class AssistantsStep : public QWidget
{
    Q_OBJECT
public:
    AssistantsStep(OnboardingState &state, QWidget *parent = nullptr);

    void refresh();
    QList<OnboardingClientRow *> rows() const { return m_rows; }

private:
    OnboardingState &m_state;
    QWidget *m_card;
    QWidget *m_empty;
    QWidget *m_detecting;
    QList<OnboardingClientRow *> m_rows;
    QStringList m_shownIds;
};

// The ready step: what the wizard achieved, and "Enter Olvane".
class ReadyStep : public QWidget
{
    Q_OBJECT
public:
    ReadyStep(OnboardingState &state, QWidget *parent = nullptr);

    void refresh();
    // The recap's lines as shown, each with whether it is ticked.
    QList<QPair<bool, QString>> recap() const;

private:
    struct RecapLine {
        ui::SymbolImage *mark;
        ui::ZelLabel *text;
    };
    void setLine(int index, bool ok, const QString &text);

    OnboardingState &m_state;
    QList<RecapLine> m_lines;
    QList<bool> m_ok;
};

} // namespace olvane::pages
