#pragma once

#include "app/CaptureTextEdit.h"
#include "app/QuickCaptureState.h"
#include "app/QuickCaptureView.h"
#include "app/dashboard/actions/ActionCase.h"
#include "ui/Buttons.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Quick capture's save, started from its panel rather than from a dashboard page: leaving is
// closing the panel, opening again is the next Alt+C.
namespace olvane::actiontest {

inline QList<ActionCase> quickCaptureActions()
{
    using namespace Qt::Literals::StringLiterals;

    const auto panel = [](QWidget *page) { return qobject_cast<app::QuickCaptureView *>(page); };
    const QString typed = u"the meeting moved to Thursday"_s;
    const QByteArray path = "/v1/memories";
    // The text is back in the panel, with the engine's refusal.
    const auto textBack = [panel, typed](QWidget *page, pagetest::PageRig &) {
        const app::QuickCaptureState *state = panel(page)->state();
        return state->text() == typed && tellsRefusal(state->errorMessage()) && panel(page)->saveButton()->isEnabled();
    };

    QList<ActionCase> cases;
    cases.append({
        .name = u"Quick capture: save"_s,
        .prepare = [] { app::QuickCaptureDraft::shared() = app::QuickCaptureDraft(); },
        .routes = [path](test::HttpPeer &peer) { peer.route("POST", path, later(test::HttpResponse::json(R"({"id":"m1"})", 201))); },
        .start =
            [panel, typed](QWidget *page, pagetest::PageRig &) {
                panel(page)->editor()->setPlainText(typed);
                QTest::keyClick(panel(page)->editor(), Qt::Key_Return, Qt::ControlModifier);
            },
        .requests = {{"POST", path}},
        // One memory of the text, and no draft left to send again.
        .shown =
            [panel, typed, path](QWidget *page, pagetest::PageRig &rig) {
                const QJsonObject sent = QJsonDocument::fromJson(rig.peer->requests("POST", path).value(0).body).object();
                const app::QuickCaptureState *state = panel(page)->state();
                return sent.value(u"content"_s).toString() == typed && state->text().isEmpty() && !state->errorMessage()
                    && app::QuickCaptureDraft::shared().text.isEmpty();
            },
        // The next panel has the text, says "Saving…" and cannot send it again.
        .running =
            [panel, typed](QWidget *page, pagetest::PageRig &) {
                const app::QuickCaptureView *view = panel(page);
                return view->state()->text() == typed && view->state()->statusText() == u"Saving…"_s && !view->saveButton()->isEnabled()
                    && !view->state()->canSave();
            },
        .failed = textBack,
        .keptAfterFailure = textBack,
        .refusalNotice =
            u"Your quick capture was not saved: "_s + engineRefusalWording() + u"\nThe text is waiting in Quick Capture (Alt+C)."_s,
        .open = [](pagetest::PageRig &rig, QWidget *parent) -> QWidget * {
            return new app::QuickCaptureView(rig.api.get(), rig.actions.get(), false, {}, {}, parent);
        },
    });
    return cases;
}

} // namespace olvane::actiontest
