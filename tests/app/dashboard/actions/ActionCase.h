#pragma once

#include "api/ApiError.h"
#include "app/dashboard/NavItem.h"
#include "pages/PageFakes.h"
#include "support/HttpPeer.h"
#include "ui/AsyncButton.h"
#include "ui/LoadState.h"
#include "ui/Modal.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A row names only the fields it needs; g++ before 14 warns about the others of a designated
// initializer, which keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// One row of the table of every action of every page (tst_actions.cpp): how to open its page,
// start it and recognise what it did. Each page group keeps its rows in a header of this folder.
namespace olvane::actiontest {

// How the user moves on while the action runs, and how the engine answers it.
enum class Departure {
    otherPage,          // the page is left: its panels, view and state are destroyed
    hideAndShow,        // the window is closed to the tray and opened again
    otherRow,           // a detail pane: another row is picked, so the pane is built anew
    reopenWhileRunning, // the page is left and opened again before the action ended
    failsOnPage,        // the engine refuses the action while the window is closed and opened again
    failsAfterLeaving,  // the engine refuses the action after its page was left
};

struct ExpectedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent, percent-encoded
};

// A page check: page is what the row's open() made (opened again where it was left).
using PageCheck = std::function<bool(QWidget *page, pagetest::PageRig &rig)>;

struct ActionCase {
    QString name;
    app::NavItem page = app::NavItem::overview;
    // Files, preferences or folders the page reads; runs before the page is built.
    std::function<void()> prepare;
    // The engine's answers: the page's loads at once, the action's own after actionLatency(), so
    // the user moves on while it runs.
    std::function<void(test::HttpPeer &peer)> routes;
    // Starts the action as the user would, through the page's view or its state.
    std::function<void(QWidget *page, pagetest::PageRig &rig)> start;
    // Exactly what the action sends, once each; no other request but GETs may reach the engine.
    QList<ExpectedRequest> requests;
    // The action's result as the user finds it: on the page where it was left, or on the page
    // opened again. Includes what lasted (the file written, the tokens stored, the queue dropped).
    PageCheck shown;
    // For a page with a detail pane: picks another row. Empty where there is none.
    std::function<void(QWidget *page)> pickAnotherRow;
    // The action runs to its end on the main thread (a configuration file written in place), so
    // it has ended before the user can move on.
    bool endsAtOnce = false;
    // The action waits for nothing the test can hold back (a file written on a pool thread): it
    // has ended before its page could be opened again.
    bool endsSoon = false;
    // The tray's sentence when the action ended well after its page was left: the end of a long
    // action, or what no page can show any more (a key created for a pane that was closed). Empty
    // for a brief action, which tells nothing when it succeeds.
    QString notice;
    // The action ends as a failure though the engine, or the stand-in it waits for, answered (a
    // folder the engine would not take, a sign-in that failed): its notice is a warning.
    bool endsInFailure = false;
    // A page opened while the action runs shows it running (the button busy, "Saving…", progress);
    // empty where no page shows an action of this kind running, not even the one that started it.
    PageCheck running;
    // The engine's refusal as the page shows it: the page that started the action, or, when that
    // page was left and the tray told nothing, the page opened again.
    PageCheck failed;
    // What a page opened again after the engine refused the action still holds (the user's text).
    PageCheck keptAfterFailure;
    // The tray's sentence when the engine refused the action after its page was left, and the only
    // one the tray may show then; empty where the action tells nothing and leaves it to the page
    // opened again.
    QString refusalNotice;
    // Requests the page sends to read though they are not GETs (a pack built before its file is
    // written): neither counted with the action's nor refused with them.
    QList<ExpectedRequest> postReads;
    // Opens the page (or panel) the action is started from; empty: the dashboard's page.
    std::function<QWidget *(pagetest::PageRig &rig, QWidget *parent)> open;
};

// When the engine, or any stand-in the action waits for, answers the action: after a latency long
// enough for the user to move on first, or, while the test holds the answers (a page opened again
// must find the action running, however long building that page takes), once it lets them go.
class ActionAnswers
{
public:
    static ActionAnswers &shared()
    {
        static ActionAnswers answers;
        return answers;
    }

    // What a stand-in waits before it answers; read when the answer is made.
    std::chrono::milliseconds latency() const { return m_held ? heldAtMost : usualLatency; }
    // Runs change as the stand-in answers.
    void whenAnswered(std::function<void()> change)
    {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, change] {
            timer->deleteLater();
            change();
        });
        timer->start(latency());
        m_pending.append({timer, std::move(change)});
    }
    // A wait that ends as the stand-in answers.
    QCoro::Task<> answered()
    {
        const auto waiting = std::make_shared<std::coroutine_handle<>>();
        whenAnswered([waiting] {
            if (*waiting)
                std::exchange(*waiting, {}).resume();
        });
        const Resumption resumption{waiting};
        co_await resumption;
    }
    // Ends the wait of a stand-in that is not the HTTP peer (a helper waiting for a file).
    void onRelease(std::function<void()> release) { m_releases.append(std::move(release)); }

    // A new case: answers come after the usual latency, or are held.
    void reset(bool held)
    {
        m_held = held;
        // A case that failed half-way leaves its changes unmade.
        for (const auto &pending : std::exchange(m_pending, {}))
            delete pending.first;
        m_releases.clear();
    }
    // What was held happens now, in order, and later answers come after the usual latency.
    void release(test::HttpPeer &peer)
    {
        m_held = false;
        for (const auto &[timer, change] : std::exchange(m_pending, {})) {
            if (timer && timer->isActive()) {
                timer->stop();
                timer->deleteLater();
                change();
            }
        }
        for (const auto &release : std::exchange(m_releases, {}))
            release();
        peer.hurry();
    }

private:
    struct Resumption {
        std::shared_ptr<std::coroutine_handle<>> waiting;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) const { *waiting = handle; }
        void await_resume() const { }
    };

    static constexpr std::chrono::milliseconds usualLatency{100};
    static constexpr std::chrono::milliseconds heldAtMost{10000};
    bool m_held = false;
    QList<std::pair<QPointer<QTimer>, std::function<void()>>> m_pending;
    QList<std::function<void()>> m_releases;
};

inline std::chrono::milliseconds actionLatency()
{
    return ActionAnswers::shared().latency();
}

// An answer that comes after the action's latency as it is when the request arrives.
inline test::HttpPeer::Handler later(test::HttpResponse response)
{
    return [response](const test::HttpRequest &) { return test::HttpResponse(response).after(actionLatency()); };
}

// Changes what the stand-in engine holds as it answers the action rather than as the request
// arrives: a page opened again meanwhile still finds the record as it was.
inline void whenAnswered(std::function<void()> change)
{
    ActionAnswers::shared().whenAnswered(std::move(change));
}

// What the engine says when it refuses an action; a page that shows the failure shows this text.
inline const QString engineRefusal = QStringLiteral("refused by the engine on purpose");

// The body of the engine's refusal (a 500), as a message made of it quotes it.
inline QString engineRefusalBody()
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("error"), engineRefusal}}).toJson(QJsonDocument::Compact));
}

// The refusal in the kit's wording for people ("HTTP 500: …"), which an action's failure sentence
// quotes.
inline QString engineRefusalWording()
{
    return ui::humanMessage(api::ApiError::http(500, engineRefusalBody()));
}

inline bool tellsRefusal(const QString &text)
{
    return text.contains(engineRefusal);
}

inline bool tellsRefusal(const std::optional<QString> &text)
{
    return text && tellsRefusal(*text);
}

// Whether the tray told that sentence (the test checks that it told nothing else).
inline bool toldInTray(const pagetest::PageRig &rig, const QString &sentence)
{
    return rig.actions->notifications.contains(sentence);
}

// The page's button of that object name, or labelled with that text.
inline ui::AsyncButton *asyncButton(QWidget *page, const QString &nameOrText)
{
    for (ui::AsyncButton *button : page->findChildren<ui::AsyncButton *>()) {
        if (button->objectName() == nameOrText || button->text() == nameOrText)
            return button;
    }
    return nullptr;
}

// Whether a button of the page shows the engine's refusal in its "Error" alert.
inline bool buttonTellsRefusal(QWidget *page)
{
    const auto buttons = page->findChildren<ui::AsyncButton *>();
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const ui::AsyncButton *button) { return button->isShowingError() && tellsRefusal(button->errorMessage()); });
}

// The uppermost panel of that kind (an alert may be up over it).
template <typename Panel>
Panel *topPanel()
{
    const auto &items = ui::ZELModalCenter::shared().items();
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (auto *panel = qobject_cast<Panel *>(item->content.data()))
            return panel;
    }
    return nullptr;
}

// Paths of requests that only read though they are not GETs (a lookup sent as a POST), which a
// page's reload after an action may send: counted with the reads.
inline const QList<QByteArray> readsSentAsPosts{"/v1/memories/authors/lookup"};

} // namespace olvane::actiontest

Q_DECLARE_METATYPE(olvane::actiontest::ActionCase)
Q_DECLARE_METATYPE(olvane::actiontest::Departure)
