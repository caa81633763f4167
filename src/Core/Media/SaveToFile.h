#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

/// Saving a downloaded picture or video to a file the user picks: the state
/// of a page's save button, its titles, and the one way a picture is saved.
namespace SaveToFile {
Q_NAMESPACE

enum class State { Idle, Saving, Saved, Failed };
Q_ENUM_NS(State)

extern const QString noImageText;
extern const QString saveFailedText;
extern const QString savedText;

/// The button's title in `state`; `retryTitle` after a failure.
[[nodiscard]] QString title(State state, const QString& retryTitle = QStringLiteral("重试保存"));

/// Downloads the picture at `url` and saves it through the save panel, with
/// the toasts of either outcome. `setState` follows it (Saving, then Saved,
/// Failed with the text, or Idle when the panel was closed) while `owner` lives.
QCoro::Task<> savePicture(
    QPointer<QObject> owner, QUrl url, std::function<void(State state, const QString& failure)> setState);

} // namespace SaveToFile
