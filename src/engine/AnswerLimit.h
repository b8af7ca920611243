#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class QNetworkReply;

namespace olvane::engine {

// How much of an HTTP answer the application reads before it gives up on it, so an answer that
// never ends (or is far larger than any real one) cannot exhaust memory.
// Health answers, single records, LLM replies and sign-in answers.
inline constexpr qint64 kRecordAnswerLimit = qint64(4) * 1024 * 1024;
// Lists of records and whole pages: three times a list of 10,000 memories. A page loads
// several at once, so this stays well below what the window may use in all.
inline constexpr qint64 kListAnswerLimit = qint64(16) * 1024 * 1024;
// Answers that are held whole but asked for one at a time: a pack of chosen memories and a
// fine-tuning dataset. (A pack of the whole store is streamed to its file instead, unbounded.)
inline constexpr qint64 kExportAnswerLimit = qint64(64) * 1024 * 1024;

// Reads the reply's body as it arrives (Qt's network thread holds little ahead of us) and
// aborts the reply as soon as its announced length or the bytes received pass limit. Call
// right after sending (or once the headers are in); read the body with takeAnswer().
void limitAnswerSize(QNetworkReply *reply, qint64 limit);

// The whole body of a finished reply set up with limitAnswerSize().
QByteArray takeAnswer(QNetworkReply &reply);

// The limit the reply was aborted for, if it was.
std::optional<qint64> exceededAnswerLimit(const QNetworkReply &reply);

// "4 MB"
QString answerLimitText(qint64 limit);

} // namespace olvane::engine
