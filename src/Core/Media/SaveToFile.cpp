/*
 * Takes a picture from its address through download and save panel to a file. Exceptions of the
 * two awaited tasks end here as a state and a text, and both kinds of failure leave by one path
 * that tells the button first and then shows the toast.
 */
#include "Core/Media/SaveToFile.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Media/MediaDownload.h"
#include "Core/Media/PhotoSaver.h"

#include <optional>

namespace SaveToFile {

const QString noImageText = QStringLiteral("没有可保存的图片");
const QString saveFailedText = QStringLiteral("保存失败，请重试");
const QString savedText = QStringLiteral("已保存到文件");

QString title(State state, const QString& retryTitle)
{
    switch (state) {
    case State::Idle:
        return QStringLiteral("保存");
    case State::Saving:
        return QStringLiteral("保存中");
    case State::Saved:
        return QStringLiteral("已保存");
    case State::Failed:
        break;
    }
    return retryTitle;
}

QCoro::Task<> savePicture(QPointer<QObject> owner, QUrl url, std::function<void(State, const QString&)> setState)
{
    // The references hold across the awaits, as the parameters live in the coroutine's frame.
    // `owner` is asked at each call because it can die during an await; the toasts appear even
    // then.
    const auto tell = [&owner, &setState](State state, const QString& failure = {}) {
        if (owner)
            setState(state, failure);
    };
    tell(State::Saving);
    std::optional<QString> failure;
    if (!url.isValid() || url.isEmpty()) {
        failure = noImageText;
    } else {
        try {
            // Named tasks: g++ 12 may destroy the arguments of a call inside co_await twice.
            QCoro::Task<QByteArray> fetch = MediaDownload::fetch(url);
            // The download ends before the panel opens, so a failed one never asks the user for a
            // place.
            QByteArray bytes = co_await std::move(fetch);
            QCoro::Task<> export_ = PhotoSaver::save(std::move(bytes));
            co_await std::move(export_);
        } catch (const PhotoSaver::SaveError& error) {
            if (error.kind() == PhotoSaver::SaveError::Kind::Cancelled) {
                tell(State::Idle);
                co_return;
            }
            failure = error.description().isEmpty() ? saveFailedText : error.description();
        } catch (...) {
            // `MediaDownload::Failed` lands here.
            failure = saveFailedText;
        }
    }
    if (failure) {
        tell(State::Failed, *failure);
        ToastCenter::shared().show(*failure, true);
        co_return;
    }
    tell(State::Saved);
    ToastCenter::shared().show(savedText);
}

} // namespace SaveToFile

#include "moc_SaveToFile.cpp"
