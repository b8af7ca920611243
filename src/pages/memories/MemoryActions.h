#pragma once

#include "pages/environment/ActionContext.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The actions of the memory browser's pages and panels: their keys (one action of one record), and
// what a panel that is not a page needs to run and follow them in the application's action context.
namespace olvane::pages::memoryactions {

// Every key of the memories page and its panels begins with this.
inline const QString memoriesPrefix = QStringLiteral("memories/");
QString deleteMemory(const QString &id);
QString saveMemory(const QString &id);
QString markMemory(const QString &id);
inline const QString createMemory = QStringLiteral("memories/create");
inline const QString deleteSelected = QStringLiteral("memories/delete-selected");
inline const QString exportJson = QStringLiteral("memories/export-json");
inline const QString exportPack = QStringLiteral("memories/export-pack");
// The memory a delete removed; none for any other key.
std::optional<QString> deletedMemory(const QString &key);
// Whether the action may have changed the engine's memories (the exports only write a file).
bool changesMemories(const QString &key);

// Every key of the memory blocks page and its panels begins with this.
inline const QString blocksPrefix = QStringLiteral("blocks/");
inline const QString seedBlocks = QStringLiteral("blocks/seed");
QString saveBlock(const QString &name);
QString deleteBlock(const QString &name);
QString createBlock(const QString &name);
std::optional<QString> deletedBlock(const QString &key);
std::optional<QString> createdBlock(const QString &key);

// Runs a panel's action; the panel shows how it ended, and when the panel is gone by then a failure
// goes to the tray. Completes when the action ended; nullopt when refused or without a context.
// Build the work into a local before the co_await (see ActionContext).
QCoro::Task<std::optional<ActionOutcome>> perform(ActionContext *actions, QObject *panel, const QString &key,
                                                  const ActionContext::Work &work);

// Calls changed on the panel's behalf whenever an action it cares about (concerns(key)) starts or
// ends, whichever panel started it: a panel opened again shows its record's action running.
void follow(ActionContext *actions, QObject *panel, std::function<bool(const QString &key)> concerns, std::function<void()> changed);

// Replaces the file at path with bytes (engine::writeFileAtomically) on the thread pool, so a large
// export never holds up the window; answers why it failed, or nothing.
QCoro::Task<std::optional<QString>> writeFileInBackground(QString path, QByteArray bytes);

} // namespace olvane::pages::memoryactions
