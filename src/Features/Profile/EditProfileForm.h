#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppState;

/// One form of the profile page: the account it acts on, the demo rule (a
/// demo session saves nothing) and the small helpers the forms share. An
/// action outlives its page: its toast and the session reload still happen,
/// but a form that is gone is not touched.
class EditProfileForm : public QObject
{
    Q_OBJECT

public:
    explicit EditProfileForm(QObject* parent = nullptr);
    ~EditProfileForm() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    /// The page's account; its demo mode and its user are followed.
    void setAppState(AppState* appState);
    [[nodiscard]] bool demo() const;

    /// User-perceived characters of `text`.
    [[nodiscard]] static int characterCount(const QString& text);
    /// `text` without leading and trailing spaces and tabs (line breaks stay).
    [[nodiscard]] static QString stripSpacesAndTabs(const QString& text);

Q_SIGNALS:
    /// Any property of the form may have changed.
    void changed();

protected:
    /// Called once the account changed: a form that follows more of it connects here.
    virtual void appStateSet() { }

    static void infoToast(const QString& text);
    static void errorToast(const QString& text);
    /// Writes a field or a flag of the form, signalling only a change.
    template<typename T> void update(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT changed();
    }

private:
    QPointer<AppState> m_appState;
};
