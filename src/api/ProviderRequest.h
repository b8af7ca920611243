#pragma once

#include "api/ApiResult.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace olvane::api {

using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

// POSTs a JSON body to a language-model endpoint with exactly the headers given (plus
// Content-Type), through one process-wide network manager with a 60 s transfer time-out.
// Redirects are followed only within the same origin, so a key in a header never reaches
// another host. An http(s) URL that does not parse fails as BadUrl before anything is
// sent; a status of 400 or more fails as Http with the body text (or "HTTP <status>" when
// it is not UTF-8); transport failures keep their kind. A header value holding a control
// character is refused before anything is sent, and an answer past the record limit is not
// read. Headers are never logged.
QCoro::Task<ApiResult<QByteArray>> postToProvider(QString url, RequestHeaders headers, QByteArray body);

} // namespace olvane::api
