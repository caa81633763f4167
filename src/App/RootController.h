#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;

/// What the window shows, and the app-wide reactions that hold on every
/// screen: failure toasts of finished jobs and the notice about
/// conversations left on the machine.
class RootController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root controller belongs to the application")

    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    /// The backdrop's highlight: on for the home and create sections.
    Q_PROPERTY(bool spotlight READ spotlight NOTIFY spotlightChanged)
    Q_PROPERTY(QString guestNoticeTitle READ guestNoticeTitle CONSTANT)
    Q_PROPERTY(QString guestNoticeButton READ guestNoticeButton CONSTANT)
    /// The main window has shown its first frame: what that frame does not
    /// need (the menu bar, the overlays) is made from then on.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)

public:
    enum class Screen { Splash, SignIn, Main };
    Q_ENUM(Screen)

    static constexpr double failureToastSeconds = 3.5;

    explicit RootController(AppState* appState, QObject* parent = nullptr);

    [[nodiscard]] Screen screen() const { return m_screen; }
    [[nodiscard]] bool spotlight() const;
    [[nodiscard]] QString guestNoticeTitle() const;
    [[nodiscard]] QString guestNoticeButton() const;

    /// The toast for a job that reached `status`: none unless exactly "failed";
    /// `video` picks the video wording.
    [[nodiscard]] static std::optional<QString> failureToastText(
        bool video, const QString& status, const std::optional<QString>& error);

    /// Closes the notice about local conversations, however it was closed.
    Q_INVOKABLE void dismissGuestNotice();

    [[nodiscard]] bool firstFrameShown() const { return m_firstFrameShown; }
    /// Watches `window` (a QQuickWindow) for its first frame (see firstFrameShown).
    Q_INVOKABLE void watchFirstFrame(QObject* window);

Q_SIGNALS:
    void screenChanged();
    void spotlightChanged();
    void firstFrameShownChanged();

private:
    void updateScreen();
    void onJobTerminal(bool video, const QVariant& payload);

    AppState* m_appState;
    Screen m_screen = Screen::Splash;
    bool m_firstFrameShown = false;
};
