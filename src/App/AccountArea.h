#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;

/// The foot of the sidebar: who is signed in, their balance and avatar.
class AccountArea : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The account area belongs to the application")

    Q_PROPERTY(QString nameLine READ nameLine NOTIFY changed)
    Q_PROPERTY(QString secondLine READ secondLine NOTIFY changed)
    /// The avatar's address; empty when the initial is shown instead.
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString avatarInitial READ avatarInitial NOTIFY changed)
    /// The profile section is shown.
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY highlightedChanged)

public:
    explicit AccountArea(AppState* appState, QObject* parent = nullptr);

    [[nodiscard]] QString nameLine() const;
    [[nodiscard]] QString secondLine() const;
    [[nodiscard]] QUrl avatarUrl() const;
    [[nodiscard]] QString avatarInitial() const;
    [[nodiscard]] bool highlighted() const;

Q_SIGNALS:
    void changed();
    void highlightedChanged();

private:
    AppState* m_appState;
};
