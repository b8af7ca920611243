#pragma once

#include "pages/environment/PageView.h"
#include "pages/operations/ModelManagerState.h"
#include "ui/Binding.h"

class QListView;

namespace olvane::ui {
class Card;
class ElidedLabel;
class SymbolImage;
class ZelButton;
class ZelLabel;
class ZELToggle;
} // namespace olvane::ui

namespace olvane::pages {

// The Models page: the Local LLM card (switch, llama-server status, model row, restart notice,
// save error), the models folder's GGUF files and the embedding backend with a way to Settings.
class ModelManagerView : public PageView
{
    Q_OBJECT
public:
    explicit ModelManagerView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand a state pointed at their own folders; a state without a chooser gets the open dialog.
    explicit ModelManagerView(ModelManagerState *state, QWidget *parent = nullptr);

    ModelManagerState *state() const { return m_state; }

private:
    QWidget *header(QWidget *parent);
    QWidget *localLlmCard(QWidget *parent);
    QWidget *modelsCard(QWidget *parent);
    QWidget *embeddingsCard(QWidget *parent);
    void refresh();

    ModelManagerState *m_state;
    ui::Notifier *m_notifier;
    ui::ZELToggle *m_toggle = nullptr;
    QWidget *m_serverFound = nullptr;
    ui::ZelLabel *m_serverPath = nullptr;
    QWidget *m_serverMissing = nullptr;
    ui::ElidedLabel *m_modelPath = nullptr;
    ui::ZelButton *m_clear = nullptr;
    QWidget *m_restartNotice = nullptr;
    ui::ZelLabel *m_patchError = nullptr;
    ui::ZelLabel *m_restartFailure = nullptr;
    QListView *m_list = nullptr;
    ui::Card *m_listPanel = nullptr;
    ui::Card *m_emptyPanel = nullptr;
    ui::ZelLabel *m_embeddings = nullptr;
};

} // namespace olvane::pages
