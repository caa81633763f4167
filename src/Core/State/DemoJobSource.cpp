#include "Core/State/DemoJobSource.h"

#include <QUuid>

#include <utility>

DemoJobSourceBase::~DemoJobSourceBase()
{
    cancelAll();
}

QString DemoJobSourceBase::newId(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

void DemoJobSourceBase::cancelAll()
{
    // Swapped out before cancelling: a timer that resumes inside cancel()
    // and a job started from there already belong to the new round.
    const std::unique_ptr<CancelSource> ended = std::exchange(m_cancel, std::make_unique<CancelSource>());
    ended->cancel();
}

#include "moc_DemoJobSource.cpp"
