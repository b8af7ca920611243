#pragma once

#include "app/QuickCaptureState.h"
#include "pages/environment/PageView.h"

#include <functional>

class QLineEdit;

namespace olvane::api {
class ApiClient;
}
namespace olvane::ui {
class ZelButton;
class ZelLabel;
class SymbolImage;
} // namespace olvane::ui

namespace olvane::app {

class CaptureTextEdit;
class CaptureToggle;

// The quick-capture panel's content: editor, space, evergreen flag, tags, status and Save, a view
// over QuickCaptureState.
class QuickCaptureView : public pages::PageView
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 540;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal minEditor = 66;
    static constexpr qreal maxEditor = 168;

    QuickCaptureView(api::ApiClient *api, pages::ActionContext *actions, bool initialPinned, std::function<void(bool)> onPinnedChange,
                     std::function<void()> onClose, QWidget *parent = nullptr);

    QuickCaptureState *state() const { return m_state; }
    // The panel is going away: no delayed close and no callback may reach the controller any more.
    void detach();

    // The colour the status is drawn in now.
    QColor statusColour() const;

    CaptureTextEdit *editor() const { return m_editor; }
    QLineEdit *tagsField() const { return m_tagsField; }
    ui::ZelButton *saveButton() const { return m_saveButton; }
    CaptureToggle *pinButton() const { return m_pinButton; }
    CaptureToggle *closeButton() const { return m_closeButton; }
    CaptureToggle *evergreenToggle() const { return m_evergreenToggle; }
    CaptureToggle *tagsToggle() const { return m_tagsToggle; }
    QWidget *tagsRow() const { return m_tagsRow; }

Q_SIGNALS:
    // The content's preferred height changed (the editor grew or the tags field came or went).
    void contentHeightChanged();

protected:
    void paintBackground(QPainter &painter) override;

private:
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildEditor(QWidget *parent);
    QWidget *buildFooter(QWidget *parent);
    void close();
    void refresh();

    QuickCaptureState *m_state;
    std::function<void(bool)> m_onPinnedChange;
    std::function<void()> m_onClose;

    CaptureTextEdit *m_editor = nullptr;
    QLineEdit *m_tagsField = nullptr;
    QWidget *m_tagsRow = nullptr;
    ui::ZelButton *m_saveButton = nullptr;
    CaptureToggle *m_pinButton = nullptr;
    CaptureToggle *m_closeButton = nullptr;
    QWidget *m_spacePicker = nullptr;
    CaptureToggle *m_evergreenToggle = nullptr;
    CaptureToggle *m_tagsToggle = nullptr;
    ui::ZelLabel *m_statusLabel = nullptr;
    ui::SymbolImage *m_savedMark = nullptr;
};

} // namespace olvane::app
