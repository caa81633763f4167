#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CreateDraft;
class EnterpriseStore;
class VideoDraft;

/// Reusing an asset in the creation pages, apart from any page: the work
/// goes on after the detail page that started it has closed, and ends with
/// the draft filled, the create section on the recipe's tab and a toast.
namespace EnterpriseReplicate {

inline const QString doneText = QStringLiteral("咒语与参数已回填到创作页");
inline const QString failedText = QStringLiteral("复刻失败，请检查网络后重试");

/// The first frame of a video recipe, ready for the video draft: downloaded
/// (a non-2xx reply counts as none) and re-encoded off the main thread with
/// its longer side at most 2048 pixels, JPEG at 0.85. None when it cannot be
/// had; never throws.
QCoro::Task<std::optional<QByteArray>> firstFrame(QUrl url);

/// Runs the use call for `assetID` and fills the draft its reply's kind
/// names ("video": the video draft, with the first frame when one can be
/// had; anything else: the image draft); then the create section shows that
/// tab and "咒语与参数已回填到创作页" is toasted. A failure toasts its message
/// (or "复刻失败，请检查网络后重试") and changes nothing. A reply that arrives
/// after the session ended changes nothing and shows nothing. True when the
/// drafts were filled. Never throws.
QCoro::Task<bool> run(
    EnterpriseStore* store, AppState* appState, CreateDraft* draft, VideoDraft* videoDraft, QString assetID);

} // namespace EnterpriseReplicate
