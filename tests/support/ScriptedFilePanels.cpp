/*
 * Plays the user's part in file panels: each call logs its request, then takes the front entry of
 * its script, so answers pair with calls in order.
 */
#include "ScriptedFilePanels.h"

QCoro::Task<std::optional<QString>> ScriptedFilePanels::saveFile(
    QString title, QString suggestedName, QStringList nameFilters, QString startFolder)
{
    Request request;
    request.kind = Request::Kind::Save;
    request.title = title;
    request.suggestedName = suggestedName;
    request.nameFilters = nameFilters;
    request.startFolder = startFolder;
    // Recorded before answering, so a saveAnswer that reads requests() already finds this one
    // last.
    m_requests.append(request);
    // A scripted nullopt cancels and is used up like a path, without falling through to
    // saveAnswer.
    if (!saveScript.isEmpty())
        co_return saveScript.takeFirst();
    if (saveAnswer)
        co_return saveAnswer(request);
    co_return std::nullopt;
}

QCoro::Task<QStringList> ScriptedFilePanels::openFiles(
    QString title, QStringList nameFilters, bool allowMultiple, QString startFolder)
{
    Request request;
    request.kind = Request::Kind::Open;
    request.title = title;
    request.nameFilters = nameFilters;
    request.startFolder = startFolder;
    request.allowMultiple = allowMultiple;
    m_requests.append(request);
    if (!openScript.isEmpty())
        co_return openScript.takeFirst();
    // Open panels have no callback: with one scripted list, the second call ends here.
    co_return QStringList();
}
