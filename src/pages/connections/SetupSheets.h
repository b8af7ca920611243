#pragma once

#include "pages/connections/ConnectionsState.h"
#include "pages/connections/ConnectionsWidgets.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace olvane::ui {
class ZelButton;
}

namespace olvane::pages {

// The short guide after configuring Claude Desktop: restart it, then check its tools.
class ClaudeDesktopSetupSheet : public connections::GuideSheet
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{560, 440};

    // openUrl opens the documentation in the browser; no address hides the link.
    ClaudeDesktopSetupSheet(const std::optional<QUrl> &claudeDocsUrl, std::function<void(const QUrl &)> openUrl,
                            QWidget *parent = nullptr);
    ui::ZelButton *docsLink() const { return m_docs; }

private:
    ui::ZelButton *m_docs = nullptr;
};

// Every client we know, tagged by whether this page wires it or it needs the manual snippet.
class MoreConnectorsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit MoreConnectorsSheet(const QList<ConnectorEntry> &entries, QWidget *parent = nullptr);
};

} // namespace olvane::pages
