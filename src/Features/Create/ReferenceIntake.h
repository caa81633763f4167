#pragma once

#include "Core/Design/ImageEncoding.h"
#include "Core/State/CreateDraft.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

class QMimeData;

/// The roads by which reference images reach the image draft: the two file
/// panels of the reference panel, drag and drop, the Paste command and the
/// paste-image menu command. Each image is prepared for upload off the main
/// thread (long side at most 2048 px, PNG with alpha, else JPEG 0.85) and
/// appended only while the draft is below its engine's reference limit.
class ReferenceIntake : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the image page's controller")
    /// Images still being prepared; the reference panel shows one spinner tile each.
    Q_PROPERTY(int refsProcessing READ refsProcessing NOTIFY refsProcessingChanged)

public:
    /// One dropped or pasted item.
    struct Provider {
        enum class Kind { FileUrl, ImageData, Other };
        Kind kind = Kind::Other;
        QString path; ///< FileUrl: a local file
        std::variant<QByteArray, QImage> image; ///< ImageData: encoded bytes or a decoded image

        static Provider file(const QString& path) { return { Kind::FileUrl, path, QByteArray() }; }
        static Provider bytes(const QByteArray& data) { return { Kind::ImageData, {}, data }; }
        static Provider decoded(const QImage& image) { return { Kind::ImageData, {}, image }; }
        static Provider other() { return {}; }
    };

    static const QString processingFailedText;
    static const QString clipboardEmptyText;

    explicit ReferenceIntake(QObject* parent = nullptr);
    ~ReferenceIntake() override;

    void setDraft(CreateDraft* draft) { m_draft = draft; }

    /// 14 for "seedream-lite", 10 for every other engine.
    [[nodiscard]] static int limitFor(const QString& engineId);
    [[nodiscard]] int limit() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] int room() const;
    [[nodiscard]] int refsProcessing() const { return m_refsProcessing; }
    /// Whether any image or file read is still under way (for tests and drivers).
    [[nodiscard]] bool busy() const { return m_refsProcessing > 0 || m_pending > 0; }

    /// "最多 <L> 张参考图，超出已忽略" and its siblings.
    [[nodiscard]] static QString overflowIgnoredText(int limit);
    [[nodiscard]] static QString removeFirstText(int limit);
    [[nodiscard]] static QString tookFirstText(int limit, int room);
    [[nodiscard]] static QString someFailedText(int failures);
    [[nodiscard]] static QString panelTitle(int limit);
    [[nodiscard]] static QStringList imageNameFilters();

    /// Drop and Paste command: takes the first `room` providers; true when at
    /// least one load was started.
    bool handleImageDrop(const QList<Provider>& providers);
    /// A drop from QML: its URLs (local files are files, anything else is
    /// skipped but counts) or, without URLs, the dropped image's bytes.
    Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls, const QByteArray& imageData = {});
    /// Whether a drag with these URLs and formats carries something we take.
    Q_INVOKABLE [[nodiscard]] static bool acceptsDrag(const QList<QUrl>& urls, const QStringList& formats);
    /// The standard Paste command: the clipboard's files or image, as a drop.
    Q_INVOKABLE bool pasteCommand();
    /// Whether the clipboard holds files or an image the Paste command would take.
    Q_INVOKABLE [[nodiscard]] static bool clipboardHasImage();
    /// The paste-image menu command: image files of the clipboard, else its image.
    void pasteReferenceImagesFromPasteboard();
    /// The same from given clipboard contents (tests).
    void pasteFrom(const QMimeData* mime);

    /// The "文件…" tile: the open panel for image files.
    QCoro::Task<> openImagePanel();
    Q_INVOKABLE void startOpenImagePanel();
    /// The "添加" tile: picks images and imports them one after the other,
    /// reporting failures once for the batch.
    QCoro::Task<> pickImages();
    Q_INVOKABLE void startPickImages();
    /// Imports picked files in order; each is appended only while there is room.
    QCoro::Task<> loadPickedImages(QStringList paths);

    /// Prepares one image and appends it if the draft still has room.
    void appendReferenceImage(const std::variant<QByteArray, QImage>& image);
    /// Reads a file, then as `appendReferenceImage`; an unreadable file is ignored.
    void appendReferenceImageFile(const QString& path);

    /// Decodes and prepares an image off the main thread.
    static QCoro::Task<std::optional<EncodedImage>> prepare(std::variant<QByteArray, QImage> image);
    /// Reads a whole file off the main thread; nothing when it cannot be read.
    static QCoro::Task<std::optional<QByteArray>> readFile(QString path);
    /// Decodes a picture file and prepares it off the main thread, the file
    /// read by the decoder as it needs (never whole into memory, within the
    /// decoder's allocation limit); nothing for a file that is no picture.
    static QCoro::Task<std::optional<EncodedImage>> prepareFile(QString path);

    // The roads themselves, for every page that takes pictures in.
    /// The items of a drop or paste: local files, else the image.
    [[nodiscard]] static QList<Provider> providersFrom(const QMimeData* mime);
    /// The picture of clipboard contents: its encoded bytes as offered
    /// (PNG first, then JPEG, then any other picture type), for the
    /// preparation to decode off the main thread; a decoded image only when
    /// the contents hold one already (a copy made in this program). Never
    /// asks the clipboard to decode: that would stall the window.
    [[nodiscard]] static std::optional<std::variant<QByteArray, QImage>> clipboardImage(const QMimeData* mime);
    /// The local files of clipboard contents whose extension names a picture type.
    [[nodiscard]] static QStringList imageFilesFrom(const QMimeData* mime);
    /// A drop from QML as items: its URLs (a non-local one is an item we do
    /// not take) or, without URLs, the dropped image's bytes.
    [[nodiscard]] static QList<Provider> providersFromDrop(const QList<QUrl>& urls, const QByteArray& imageData);

Q_SIGNALS:
    void refsProcessingChanged();
    void busyChanged();

private:
    QCoro::Task<> runAppend(std::variant<QByteArray, QImage> image);
    QCoro::Task<> runAppendFile(QString path);
    void setRefsProcessing(int value);
    void beginPending();
    void endPending();

    QPointer<CreateDraft> m_draft;
    // Counts, not LatestReply tickets: pictures taken at once are all kept,
    // none outdates another, and each takes its spinner tile away as it ends.
    int m_refsProcessing = 0;
    int m_pending = 0;
};
