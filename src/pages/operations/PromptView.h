#pragma once

#include "pages/environment/PageView.h"
#include "pages/operations/PromptState.h"

class QPlainTextEdit;

namespace olvane::ui {
class AsyncButton;
class Card;
class ReadingText;
class SymbolImage;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

namespace olvane::pages {

// The MCP instructions page: base instructions read-only, the custom instructions editor with
// its save banner, the manual-setup card with the copy button and the "How it works" card.
class PromptView : public PageView
{
    Q_OBJECT
public:
    explicit PromptView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand their own clock for the banner and "Copied!" timers.
    PromptView(PromptState *state, QWidget *parent = nullptr);

    PromptState *state() const { return m_state; }

private:
    QWidget *saveBanner(QWidget *parent);
    QWidget *baseSection(QWidget *parent);
    QWidget *customSection(QWidget *parent);
    QWidget *manualSetupCard(QWidget *parent);
    QWidget *howItWorksCard(QWidget *parent);
    void refresh();

    PromptState *m_state;
    ui::Card *m_banner = nullptr;
    ui::SymbolImage *m_bannerSymbol = nullptr;
    ui::ZelLabel *m_bannerText = nullptr;
    ui::ReadingText *m_base = nullptr;
    ui::ZelLabel *m_unsaved = nullptr;
    QWidget *m_readFailure = nullptr;
    ui::ZelLabel *m_readFailureText = nullptr;
    ui::Card *m_loading = nullptr;
    ui::Card *m_editorFrame = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    ui::ZelLabel *m_placeholder = nullptr;
    ui::ZelButton *m_discard = nullptr;
    ui::AsyncButton *m_save = nullptr;
    ui::ZelButton *m_copy = nullptr;
};

} // namespace olvane::pages
