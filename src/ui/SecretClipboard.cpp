/*
 * Builds one MIME object carrying the text and the hint, and sets it on the clipboard mode only,
 * which then owns it.
 */
#include "ui/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace olvane::ui {

void copySecret(const QString &secret)
{
    auto *data = new QMimeData;
    data->setText(secret);
    data->setData(QString::fromLatin1(secretHintType), QByteArray(secretHintValue));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace olvane::ui
