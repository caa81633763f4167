/*
 * Keeps the part of a job list that does not depend on the job type: active count, loading flag
 * and last error. The setters return early on an equal value, so each signal means a real change.
 */
#include "Core/State/JobListStore.h"

#include "Core/State/AppState.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"

const QString JobListModel::loadFailedText = QStringLiteral("加载失败");
const QString JobListModel::submitUnansweredText
    = QStringLiteral("网络中断，提交已发出但未收到答复；若任务已创建，会出现在作品列表中，请确认后再提交");

JobListModel::JobListModel(AppState* appState, QObject* parent)
    : QAbstractListModel(parent)
    , m_appState(appState)
{
}

QVariant JobListModel::lastErrorValue() const
{
    return ModelSupport::optionalValue(m_lastError);
}

bool JobListModel::demoNow() const
{
    // Once the application state is gone this is false, and a refresh goes to the service.
    return m_appState && m_appState->demoMode();
}

void JobListModel::refreshBalanceQuietly()
{
    if (m_appState)
        quietly(m_appState->refreshMe());
}

void JobListModel::setActiveCount(int count)
{
    if (m_activeCount == count)
        return;
    m_activeCount = count;
    Q_EMIT activeCountChanged();
}

void JobListModel::setIsLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT isLoadingChanged();
}

void JobListModel::setLastError(const std::optional<QString>& text)
{
    if (m_lastError == text)
        return;
    // Stored before the signal, so a slot that reads `lastError` gets the new text.
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

#include "moc_JobListStore.cpp"
