#pragma once

#include "FakeService.h"

#include "Shared/APIError.h"

#include <QByteArray>
#include <QString>
#include <QTest>

/// The ways a later page of a list fails, as data rows: the failing page's
/// status and body (unused when the service is gone), "gone" that the service
/// goes away instead and comes back later, and "told" the words the list
/// shows for it.
inline void addFailingPageRows()
{
    QTest::addColumn<int>("failingStatus");
    QTest::addColumn<QByteArray>("failingBody");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QString>("told");
    QTest::newRow("500") << 500 << QByteArray(R"({"ok": false, "error": "服务繁忙"})") << false
                         << QStringLiteral("服务繁忙");
    QTest::newRow("bad JSON") << 200 << QByteArray(R"({"ok": tr)") << false
                              << QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试");
    QTest::newRow("service gone and back") << 200 << QByteArray() << true << APIError::networkFailureText;
}

/// The failing page's reply of the current row.
inline FakeReply failingPageReply()
{
    QFETCH(int, failingStatus);
    QFETCH(QByteArray, failingBody);
    return FakeReply::json(failingStatus, failingBody);
}
