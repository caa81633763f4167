#pragma once

#include "Features/Profile/EditProfileForm.h"

#include <QByteArray>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The avatar card of the profile page: pick a picture, prepare it off the
/// main thread and upload it.
class EditProfileAvatar : public EditProfileForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the profile page")

    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(bool canPick READ canPick NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)

public:
    static const QString demoNotSavedText;
    static const QString imageUnreadableText;
    /// The long side of the uploaded avatar, in pixels.
    static constexpr int maxSide = 512;
    static constexpr double quality = 0.85;

    using EditProfileForm::EditProfileForm;

    [[nodiscard]] bool uploading() const { return m_uploading; }
    [[nodiscard]] bool canPick() const { return !m_uploading && !demo(); }
    [[nodiscard]] QString hint() const;

    /// Opens the picture panel and uploads the chosen file.
    Q_INVOKABLE void pick();
    QCoro::Task<> runPick();
    QCoro::Task<> uploadPicked(QString path);

    /// The upload's preparation, off the main thread: the picture decoded
    /// upright with its long side at most 512 pixels, as JPEG.
    struct Prepared {
        enum class Outcome { Ready, NotAPicture, NoData } outcome = Outcome::NotAPicture;
        QByteArray jpeg;
    };
    static QCoro::Task<Prepared> prepare(QString path);

private:
    void setUploading(bool on) { update(m_uploading, on); }

    bool m_uploading = false;
};
