#pragma once

#include "ui/Binding.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QLineEdit;

namespace olvane::api {
class ApiClient;
}
namespace olvane::ui {
class ZelButton;
class ZelLabel;
class SymbolImage;
}

namespace olvane::app {

class CaptureTextEdit;
class CaptureToggle;

// The unsent text and the last chosen space, kept while the panel is closed, for this run only.
struct QuickCaptureDraft {
    QString text;
    QString space = QStringLiteral("session");
    static QuickCaptureDraft &shared();
};

// "quick_capture" followed by the comma-separated tags as typed, trimmed of spaces and tabs,
// empty ones dropped; no de-duplication.
QStringList parseCaptureTags(const QString &raw);

// The quick-capture panel's content: editor, space, evergreen flag, tags, status and Save.
class QuickCaptureView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 540;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal minEditor = 66;
    static constexpr qreal maxEditor = 168;
    static constexpr int maxChars = 4000;
    static constexpr std::chrono::milliseconds closeDelay{850};

    QuickCaptureView(api::ApiClient *api, bool initialPinned, std::function<void(bool)> onPinnedChange,
                     std::function<void()> onClose, QWidget *parent = nullptr);

    // Sends the capture; a second call while one runs, or with a blank text, does nothing.
    QCoro::Task<> save();
    // The panel is going away: no delayed close and no callback may reach the controller any more.
    void detach();

    QString text() const;
    QString space() const { return m_space.get(); }
    bool evergreen() const { return m_evergreen; }
    bool isSaving() const { return m_saving; }
    bool isSaved() const { return m_saved; }
    std::optional<QString> errorMessage() const { return m_error; }
    bool isCloseScheduled() const { return m_closeTimer.isActive(); }
    // What the footer's status shows now (the counter, "Saving…", "Saved" or the error).
    QString statusText() const;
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
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *buildHeader();
    QWidget *buildEditor();
    QWidget *buildFooter();
    bool isBlank() const;
    void togglePinned();
    void refresh();

    QPointer<api::ApiClient> m_api;
    std::function<void(bool)> m_onPinnedChange;
    std::function<void()> m_onClose;

    ui::State<QString> m_space;
    bool m_evergreen = false;
    bool m_showTags = false;
    bool m_saving = false;
    bool m_saved = false;
    std::optional<QString> m_error;
    bool m_pinned = false;
    QTimer m_closeTimer;

    CaptureTextEdit *m_editor = nullptr;
    QLineEdit *m_tagsField = nullptr;
    QWidget *m_tagsRow = nullptr;
    ui::ZelButton *m_saveButton = nullptr;
    CaptureToggle *m_pinButton = nullptr;
    CaptureToggle *m_closeButton = nullptr;
    CaptureToggle *m_evergreenToggle = nullptr;
    CaptureToggle *m_tagsToggle = nullptr;
    ui::ZelLabel *m_statusLabel = nullptr;
    ui::SymbolImage *m_savedMark = nullptr;
};

} // namespace olvane::app
