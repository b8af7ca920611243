#pragma once

#include "support/HttpPeer.h"
#include "ui/SaveDialog.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// What the fine-tuning tests serve as the engine and answer in place of the save dialog.
namespace olvane::finetunetest {

inline const QByteArray twoSuggestions = R"({"suggestions":[
    {"memory_type":"episodic","positive_rate":0.666,"negative_rate":0.334,"sample_size":12,"suggested_importance_delta":0.5},
    {"memory_type":"semantic","positive_rate":0.58,"negative_rate":0.42,"sample_size":5,"suggested_importance_delta":-0.004}]})";
inline const QByteArray oneBias = R"({"biases":[
    {"memory_type":"episodic","bias":0.05,"sample_size":12,"updated_at":"2026-12-01T10:00:00Z"}]})";

// The three reads of the page's load.
inline void serveLoad(test::HttpPeer &peer, qint64 turns = 42, const QByteArray &suggestions = twoSuggestions,
                      const QByteArray &biases = oneBias)
{
    peer.route("GET", "/v1/finetune/stats", test::HttpResponse::json(QByteArray(R"({"turns_with_feedback":)") + QByteArray::number(turns) + '}'));
    peer.route("GET", "/v1/finetune/weight-suggestions", test::HttpResponse::json(suggestions));
    peer.route("GET", "/v1/finetune/weight-bias", test::HttpResponse::json(biases));
}

// Answers every save dialog with path (nothing: cancelled) and records the names it was offered.
struct SaveAnswer {
    std::optional<QString> path;
    QStringList offered;

    ui::SaveFileChooser chooser()
    {
        return [this](const QString &name) -> QCoro::Task<std::optional<QString>> {
            offered.append(name);
            co_return path;
        };
    }
};

} // namespace olvane::finetunetest
