#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace olvane::ui {
class Notifier;
class ZelButton;
class ZelLabel;
class ZELToggle;
} // namespace olvane::ui

namespace olvane::pages {

class LocalTranscriptsState;

// The local transcripts section: its heading, the card with the on/off switch, the folders the
// engine would read, the scan, preview and purge buttons and their result and error lines, and the
// purge confirmation. Built once; refresh() applies the state.
class LocalTranscriptsCard : public QWidget
{
    Q_OBJECT
public:
    LocalTranscriptsCard(LocalTranscriptsState *state, QWidget *parent = nullptr);

    void refresh();

private:
    void showDirectories(const QStringList &directories);

    LocalTranscriptsState *m_state;
    ui::Notifier *m_notifier;
    ui::ZelLabel *m_onOff;
    ui::ZELToggle *m_toggle;
    QWidget *m_directories;
    QVBoxLayout *m_directoryLines;
    QStringList m_shownDirectories;
    ui::ZelButton *m_scan;
    ui::ZelButton *m_preview;
    ui::ZelButton *m_purge;
    ui::ZelLabel *m_result;
    ui::ZelLabel *m_error;
};

} // namespace olvane::pages
