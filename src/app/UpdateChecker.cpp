/*
 * Checks a JSON update feed on request and reports the result. start() resolves the feed, using a
 * stored preference override first and the built-in feed otherwise, and treats an empty feed as an
 * unpackaged build; checkForUpdates() relies on the flag it sets. A check fetches the feed and
 * parses it with UpdateFeedEntry::parse. It compares the result with the running application's
 * version and reports it through notify(). notify() uses the m_notice callback when one is set, or
 * otherwise a non-blocking message box. setChecking keeps two checks from overlapping.
 */
#include "app/UpdateChecker.h"

#include "engine/KeychainStore.h"
#include "engine/Trim.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QVersionNumber>

#include <QCoro/QCoroNetworkReply>

namespace olvane::app {

std::optional<UpdateFeedEntry> UpdateFeedEntry::parse(const QByteArray &bytes)
{
    // Anything but a JSON object gives nullopt, and so does a version that QVersionNumber cannot
    // read, such as an empty one. The URL is optional: an entry without a valid http or https link
    // is still returned, with an empty downloadUrl.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString version = engine::trimmed(object.value(QStringLiteral("version")).toString(), engine::Trim::BlanksAndLineBreaks);
    if (QVersionNumber::fromString(version).isNull())
        return std::nullopt;
    UpdateFeedEntry entry{version, {}};
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        entry.downloadUrl = url;
    return entry;
}

UpdateChecker::UpdateChecker(QString builtInFeed, QObject *parent)
    : QObject(parent)
    , m_builtInFeed(std::move(builtInFeed))
    , m_currentVersion(QCoreApplication::applicationVersion())
{
}

QString UpdateChecker::resolvedFeed() const
{
    if (const auto feed = engine::KeychainStore::getPref(feedOverrideKey))
        return *feed;
    return m_builtInFeed;
}

void UpdateChecker::start()
{
    const QString feed = resolvedFeed();
    // An empty feed marks the build as unpackaged, and every later check only explains that.
    m_packaged = !feed.isEmpty();
    if (m_packaged)
        qInfo().noquote() << "[Updater] Update checks enabled; feed:" << feed;
    else
        qInfo().noquote() << "[Updater] Automatic update checks are disabled: no update feed is configured. "
                             "Running a development build? Olvane's updates come from the package manager.";
}

QCoro::Task<> UpdateChecker::checkForUpdates()
{
    if (!m_packaged) {
        notify(tr("Auto-update unavailable"),
               tr("This build wasn't packaged with the updater. Updates for Olvane come from your package manager: "
                  "get the latest version through your distribution's software updater."));
        co_return;
    }
    // A second request while one is running returns without a notice.
    if (m_checking)
        co_return;
    QPointer<UpdateChecker> self(this);
    setChecking(true);
    QNetworkRequest request{QUrl(resolvedFeed())};
    // A transfer that stalls for 15 s ends the request with an error.
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_network.get(request);
    co_await qCoro(reply).waitForFinished();
    if (!self)
        co_return;
    // deleteLater keeps the reply readable for the rest of this call.
    reply->deleteLater();
    // The flag is cleared before any notice, so a new check can start right away.
    setChecking(false);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A network error or an HTTP status of 400 or more counts as an unreadable feed; a reply with
    // no status attribute reads as 0 and passes.
    const std::optional<UpdateFeedEntry> entry =
        reply->error() == QNetworkReply::NoError && status < 400 ? UpdateFeedEntry::parse(reply->readAll()) : std::nullopt;
    if (!entry) {
        notify(tr("Couldn't check for updates"),
               reply->error() != QNetworkReply::NoError ? reply->errorString() : tr("The update feed could not be read."));
        co_return;
    }
    const QVersionNumber current = QVersionNumber::fromString(m_currentVersion);
    // Versions compare by numeric segments: feed 1.10.0 against running 1.9.3 counts as newer. An
    // equal or older feed version reports "up to date".
    if (QVersionNumber::fromString(entry->version) > current) {
        QString text = tr("Olvane %1 is available (you have %2).").arg(entry->version, m_currentVersion);
        if (!entry->downloadUrl.isEmpty())
            text += QLatin1Char(' ') + tr("Get it from %1").arg(entry->downloadUrl.toString());
        notify(tr("Update available"), text);
    } else {
        notify(tr("You're up to date"), tr("Olvane %1 is the newest version.").arg(m_currentVersion));
    }
}

void UpdateChecker::notify(const QString &title, const QString &text)
{
    if (m_notice) {
        m_notice(title, text);
        return;
    }
    // Not modal-blocking: open() returns at once, the box deletes itself.
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text keeps the feed's version and URL from being rendered as markup.
    box->setTextFormat(Qt::PlainText);
    box->open();
}

void UpdateChecker::setChecking(bool checking)
{
    m_checking = checking;
    // The signal fires on every call, even when the value does not change.
    Q_EMIT checkingChanged(checking);
}

} // namespace olvane::app
