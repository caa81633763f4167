#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class CopilotStore;

/// Fixture conversations for looking at the assistant page without a
/// service (-chatFixture, the page smoke test). The store shows them and
/// writes nothing.
class CopilotPageFixtures : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("Features/Copilot/CopilotStore.h")
public:
    using QObject::QObject;

    /// The state named on the command line, or "".
    Q_INVOKABLE static QString launchState();
    /// "rows": every row kind and a streaming reply; "typing": a reply not
    /// begun; "archive": a guest-era conversation; "strip": pending
    /// attachments; "rename", "delete", "share": "rows" (the page opens the dialog).
    Q_INVOKABLE static void populate(CopilotStore* store, const QString& state);
    /// A prompt card of the built-in library.
    Q_INVOKABLE static QVariant sampleCard();
};
