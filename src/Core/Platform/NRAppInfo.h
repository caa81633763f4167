#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// The program's version as the user sees it.
class NRAppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionBuildText READ versionBuildText CONSTANT)

public:
    explicit NRAppInfo(QObject* parent = nullptr);
    static NRAppInfo* create(QQmlEngine*, QJSEngine*) { return new NRAppInfo(); }

    /// The marketing version and the build number of this program.
    static const QString shortVersion;
    static const QString buildNumber;

    /// "<version>（<build>）"; a missing or non-text part reads "—".
    [[nodiscard]] static QString versionBuildText(const QVariant& shortVersion, const QVariant& build);
    [[nodiscard]] static QString versionBuildText();
};
