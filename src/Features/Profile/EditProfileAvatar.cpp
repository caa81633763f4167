/*
 * Takes a picture from the file panel to the account. `runPick()` waits for a file,
 * `uploadPicked()` holds the busy flag and reports by toast, and `prepare()` turns the file into
 * JPEG bytes on another thread. `Prepared::outcome` decides what follows: Ready is uploaded,
 * NotAPicture gives the unreadable text.
 */
#include "Features/Profile/EditProfileAvatar.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AccountService.h"
#include "Core/State/AppState.h"
#include "Shared/CallOutcome.h"
#include "Shared/OffMainThread.h"
#include "Shared/ScopeGuard.h"

#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroFuture>

const QString EditProfileAvatar::demoNotSavedText = QStringLiteral("演示模式不保存修改");
const QString EditProfileAvatar::imageUnreadableText = QStringLiteral("图片读取失败");

QString EditProfileAvatar::hint() const
{
    return m_uploading ? QStringLiteral("上传中…") : QStringLiteral("JPG / PNG / WebP，≤5MB");
}

QCoro::Task<EditProfileAvatar::Prepared> EditProfileAvatar::prepare(QString path)
{
    // The lambda owns the path and touches no form, so the work does not depend on the page
    // staying open.
    auto future = offMainThread<Prepared>([path = std::move(path)]() {
        Prepared prepared;
        QFile file(path);
        // `Prepared` starts as NotAPicture, so a file that can't be opened and one that doesn't
        // decode return the same outcome.
        if (!file.open(QIODevice::ReadOnly))
            return prepared;
        // Decoded straight at the upload size: a large photo costs only the avatar's memory.
        const QImage image = NRImageEncoding::decodeForUpload(&file, maxSide);
        if (image.isNull())
            return prepared;
        const std::optional<QByteArray> jpeg = NRImageEncoding::nrJPEGData(image, maxSide, quality);
        if (!jpeg || jpeg->isEmpty()) {
            prepared.outcome = Prepared::Outcome::NoData;
            return prepared;
        }
        prepared.outcome = Prepared::Outcome::Ready;
        prepared.jpeg = *jpeg;
        return prepared;
    });
    co_return co_await future;
}

void EditProfileAvatar::pick()
{
    runPick();
}

QCoro::Task<> EditProfileAvatar::runPick()
{
    if (m_uploading)
        co_return;
    // The page may go while the panel is open; `self` is then null and the chosen file is dropped.
    const QPointer<EditProfileAvatar> self(this);
    const QStringList filters { QStringLiteral("图片 (*.jpg *.jpeg *.png *.webp)") };
    const QStringList chosen = co_await FilePanels::shared().openFiles(QStringLiteral("更换头像"), filters, false);
    if (!self || chosen.isEmpty())
        co_return;
    co_await uploadPicked(chosen.first());
}

QCoro::Task<> EditProfileAvatar::uploadPicked(QString path)
{
    // Tested here too, because `runPick()` checks `m_uploading` but not demo mode.
    if (demo()) {
        infoToast(demoNotSavedText);
        co_return;
    }
    const QPointer<AppState> state = appState();
    // Raised after the demo check, so a demo session never shows "上传中…", and held through both the
    // preparation and the upload.
    const BusyFlag busy(this, &EditProfileAvatar::setUploading);

    const Prepared prepared = co_await prepare(path);
    if (prepared.outcome == Prepared::Outcome::NotAPicture) {
        // The account may have gone during the preparation, so `state` is tested after the wait,
        // not before it.
        errorToast(imageUnreadableText);
    } else if (prepared.outcome == Prepared::Outcome::Ready && state) {
        const auto uploaded = co_await outcomeOf(state->account()->uploadAvatar(prepared.jpeg));
        if (uploaded.ok())
            infoToast(QStringLiteral("头像已更新"));
        else
            errorToast(uploaded.failureText(QStringLiteral("上传失败")));
    }
}

#include "moc_EditProfileAvatar.cpp"
