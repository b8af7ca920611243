#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::app {

// What a feed says about the newest release.
struct UpdateFeedEntry {
    QString version;
    QUrl downloadUrl; // http or https only; empty otherwise
    // A feed is one JSON object {"version": "1.2.3", "url": "https://…"}; nullopt for anything else.
    static std::optional<UpdateFeedEntry> parse(const QByteArray &bytes);
};

// Our own small update checker. A feed is configured at build time (OLVANE_UPDATE_FEED) or by the
// preference "olvane.updateFeedURL"; without one, updates come from the package manager and
// "Check for Updates…" says so.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    static inline const QString feedOverrideKey = QStringLiteral("olvane.updateFeedURL");

    // Shows a message to the user (title, text); tests record it instead.
    using Notice = std::function<void(const QString &title, const QString &text)>;

    explicit UpdateChecker(QString builtInFeed = QString(), QObject *parent = nullptr);

    // Decides once whether updates can be checked here and logs the outcome.
    void start();
    bool isPackaged() const { return m_packaged; }
    // The override preference when set, else the built-in feed; empty when neither.
    QString resolvedFeed() const;
    // False while a check is under way.
    bool canCheckForUpdates() const { return !m_checking; }

    // The menu action: reads the feed and says whether a newer version exists, or explains that
    // updates come from the package manager.
    QCoro::Task<> checkForUpdates();

    void setNotice(Notice notice) { m_notice = std::move(notice); }
    void setCurrentVersion(const QString &version) { m_currentVersion = version; }

Q_SIGNALS:
    void checkingChanged(bool checking);

private:
    void notify(const QString &title, const QString &text);
    void setChecking(bool checking);

    QString m_builtInFeed;
    QString m_currentVersion;
    bool m_packaged = false;
    bool m_checking = false;
    Notice m_notice;
    QNetworkAccessManager m_network;
};

} // namespace olvane::app
