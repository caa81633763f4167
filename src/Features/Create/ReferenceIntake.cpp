/*
 * Takes pictures from drops, the clipboard and file panels, encodes them and appends them to the
 * draft, up to a limit set by the draft's model. Reading and encoding run off the main thread in
 * coroutines, which hold a QPointer to the object and stop if it is gone after a wait. Because
 * count() sees just what the draft already holds, room is checked when work starts and again once
 * an image is ready. m_pending tracks files being read one by one and m_refsProcessing tracks
 * images shown as in preparation; scope guards bring both back down.
 */
#include "Features/Create/ReferenceIntake.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/CreateDraft.h"
#include "Shared/OffMainThread.h"
#include "Shared/ScopeGuard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <memory>

const QString ReferenceIntake::processingFailedText = QStringLiteral("图片处理失败，请换一张试试");
const QString ReferenceIntake::clipboardEmptyText = QStringLiteral("剪贴板中没有图片");

namespace {

// Judges by the name alone: MatchExtension does not open the file, so "photo.png" passes whatever
// it contains and a picture without an extension does not.
bool isImageFile(const QString& path)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

void errorToast(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

} // namespace

ReferenceIntake::ReferenceIntake(QObject* parent)
    : QObject(parent)
{
}

ReferenceIntake::~ReferenceIntake() = default;

int ReferenceIntake::limitFor(const QString& engineId)
{
    return engineId == QLatin1String("seedream-lite") ? 14 : 10;
}

int ReferenceIntake::limit() const
{
    // Without a draft the larger limit, 14, applies. As count() is then 0, room() reports 14 too,
    // but appendReferenceImage still refuses to start.
    return m_draft ? limitFor(m_draft->model()) : limitFor(QStringLiteral("seedream-lite"));
}

int ReferenceIntake::count() const
{
    return m_draft ? m_draft->referenceCount() : 0;
}

int ReferenceIntake::room() const
{
    // A draft holding 11 images under a limit of 10 would give -1. The clamp matters because
    // loadPickedImages uses this as a length for mid(), where -1 means the whole list.
    return std::max(0, limit() - count());
}

QString ReferenceIntake::overflowIgnoredText(int limit)
{
    return QStringLiteral("最多 %1 张参考图，超出已忽略").arg(limit);
}

QString ReferenceIntake::removeFirstText(int limit)
{
    return QStringLiteral("最多 %1 张参考图，先移除再添加").arg(limit);
}

QString ReferenceIntake::tookFirstText(int limit, int room)
{
    return QStringLiteral("最多 %1 张参考图，已取前 %2 张").arg(limit).arg(room);
}

QString ReferenceIntake::someFailedText(int failures)
{
    return QStringLiteral("%1 张图片处理失败，已跳过").arg(failures);
}

QString ReferenceIntake::panelTitle(int limit)
{
    return QStringLiteral("选择参考图（最多 %1 张）").arg(limit);
}

QStringList ReferenceIntake::imageNameFilters()
{
    return { QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.tif *.tiff *.heic *.heif)") };
}

// Preparation ----------------------------------------------------------------

QCoro::Task<std::optional<EncodedImage>> ReferenceIntake::prepare(std::variant<QByteArray, QImage> image)
{
    // The lambda takes the image over by move, so the worker does not depend on anything the
    // caller owns while this coroutine is suspended.
    auto future = offMainThread<std::optional<EncodedImage>>([image = std::move(image)]() {
        // Bytes decode straight at the upload size, upright: a photo of any
        // size costs only the memory of its reference.
        if (const auto* bytes = std::get_if<QByteArray>(&image))
            return NRImageEncoding::nrUploadImageData(*bytes, 2048, 0.85);
        const QImage& decoded = std::get<QImage>(image);
        // A null image ends as an empty result, the same answer callers get for a picture that
        // cannot be encoded.
        if (decoded.isNull())
            return std::optional<EncodedImage>();
        return NRImageEncoding::nrUploadImageData(decoded, 2048, 0.85);
    });
    co_return co_await future;
}

QCoro::Task<std::optional<QByteArray>> ReferenceIntake::readFile(QString path)
{
    auto future = offMainThread<std::optional<QByteArray>>([path = std::move(path)]() {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::optional<QByteArray>();
        QByteArray bytes = file.readAll();
        // readAll() returns whatever it managed to read and does not signal failure itself.
        // Checking the error here makes a read that broke off halfway count as unreadable. An
        // empty file is no error and yields an empty byte array.
        if (file.error() != QFileDevice::NoError)
            return std::optional<QByteArray>();
        return std::optional<QByteArray>(std::move(bytes));
    });
    co_return co_await future;
}

QCoro::Task<std::optional<EncodedImage>> ReferenceIntake::prepareFile(QString path)
{
    // Decodes from the open file within one worker call, so the encoded bytes need not be loaded
    // as a whole first, as they are with readFile followed by prepare. A file that cannot be
    // opened or decoded gives nothing.
    auto future = offMainThread<std::optional<EncodedImage>>([path = std::move(path)]() {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::optional<EncodedImage>();
        const QImage image = NRImageEncoding::decodeForUpload(&file, 2048);
        if (image.isNull())
            return std::optional<EncodedImage>();
        return NRImageEncoding::nrUploadImageData(image, 2048, 0.85);
    });
    co_return co_await future;
}

void ReferenceIntake::setRefsProcessing(int value)
{
    value = std::max(0, value);
    if (value == m_refsProcessing)
        return;
    // busy() is sampled before and after the change, so busyChanged goes out only when the answer
    // flips: a second image starting while the first is still in work changes the count but not
    // busy().
    const bool wasBusy = busy();
    m_refsProcessing = value;
    Q_EMIT refsProcessingChanged();
    if (wasBusy != busy())
        Q_EMIT busyChanged();
}

void ReferenceIntake::beginPending()
{
    const bool wasBusy = busy();
    ++m_pending;
    if (wasBusy != busy())
        Q_EMIT busyChanged();
}

void ReferenceIntake::endPending()
{
    const bool wasBusy = busy();
    // Stops at 0, so an unmatched call cannot push the count below zero and swallow a later
    // beginPending().
    m_pending = std::max(0, m_pending - 1);
    if (wasBusy != busy())
        Q_EMIT busyChanged();
}

// One image -------------------------------------------------------------------

void ReferenceIntake::appendReferenceImage(const std::variant<QByteArray, QImage>& image)
{
    if (!m_draft || count() >= limit())
        return;
    // Counted before the coroutine starts, so the tile is there at once. The guard in runAppend
    // takes back exactly this one, which is why runAppend must not be called without the
    // increment.
    setRefsProcessing(m_refsProcessing + 1);
    runAppend(image);
}

QCoro::Task<> ReferenceIntake::runAppend(std::variant<QByteArray, QImage> image)
{
    QPointer<ReferenceIntake> self(this);
    // Its spinner tile goes whatever way the preparation ends.
    ScopeGuard done([self] {
        if (self)
            self->setRefsProcessing(self->m_refsProcessing - 1);
    });
    // The object may be destroyed during this wait, so self has to be tested before any member is
    // touched. The draft and its limit can change as well, hence the second check of both before
    // appending.
    std::optional<EncodedImage> prepared = co_await prepare(std::move(image));
    if (!self)
        co_return;
    if (!prepared)
        errorToast(processingFailedText);
    else if (m_draft && count() < limit())
        m_draft->appendReferenceImage(*prepared);
    // else: the list filled up meanwhile; the late image is dropped quietly.
}

void ReferenceIntake::appendReferenceImageFile(const QString& path)
{
    beginPending();
    runAppendFile(path);
}

QCoro::Task<> ReferenceIntake::runAppendFile(QString path)
{
    QPointer<ReferenceIntake> self(this);
    ScopeGuard done([self] {
        if (self)
            self->endPending();
    });
    // A file that cannot be read ends here without a message; one that was read but cannot be
    // encoded is reported by runAppend.
    std::optional<QByteArray> bytes = co_await readFile(std::move(path));
    if (!self)
        co_return;
    // Raises m_refsProcessing before the guard lowers m_pending on return. The two counts overlap,
    // so an accepted image does not look finished between reading and encoding.
    if (bytes)
        appendReferenceImage(*bytes);
}

// Drop and Paste command ----------------------------------------------------------

bool ReferenceIntake::handleImageDrop(const QList<Provider>& providers)
{
    const int L = limit();
    const int n = int(providers.size());
    const int currentRoom = room();
    if (currentRoom < n)
        errorToast(overflowIgnoredText(L));
    // With a limit of 10, 8 images present and 5 dropped, room is 2: the message appears and the
    // first two entries are considered. An entry of kind Other among them uses up its place
    // without starting anything.
    const int considered = count() >= L ? 0 : std::min(n, currentRoom);
    bool started = false;
    for (int i = 0; i < considered; ++i) {
        const Provider& provider = providers.at(i);
        switch (provider.kind) {
        case Provider::Kind::FileUrl:
            appendReferenceImageFile(provider.path);
            started = true;
            break;
        case Provider::Kind::ImageData:
            appendReferenceImage(provider.image);
            started = true;
            break;
        case Provider::Kind::Other:
            break;
        }
    }
    // True means that at least one entry was handed on, not that an image has reached the draft;
    // that is settled later in the coroutines.
    return started;
}

QList<ReferenceIntake::Provider> ReferenceIntake::providersFromDrop(
    const QList<QUrl>& urls, const QByteArray& imageData)
{
    QList<Provider> providers;
    // Remote URLs stay in the list as Other entries. The list is then not empty, so raw image data
    // is used only for a drop that carries no URL at all.
    for (const QUrl& url : urls)
        providers << (url.isLocalFile() ? Provider::file(url.toLocalFile()) : Provider::other());
    if (providers.isEmpty() && !imageData.isEmpty())
        providers << Provider::bytes(imageData);
    return providers;
}

bool ReferenceIntake::handleDrop(const QList<QUrl>& urls, const QByteArray& imageData)
{
    return handleImageDrop(providersFromDrop(urls, imageData));
}

bool ReferenceIntake::acceptsDrag(const QList<QUrl>& urls, const QStringList& formats)
{
    // Any local file is accepted while dragging, without a look at its type; whether it is a
    // picture shows when it is prepared.
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
        return true;
    return std::any_of(formats.cbegin(), formats.cend(),
        [](const QString& format) { return format.startsWith(QLatin1String("image/")); });
}

QList<ReferenceIntake::Provider> ReferenceIntake::providersFrom(const QMimeData* mime)
{
    QList<Provider> providers;
    if (!mime)
        return providers;
    if (mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            // Unlike providersFromDrop, this skips remote URLs altogether, so a copied web link
            // that comes with picture data still falls through to that data.
            if (url.isLocalFile())
                providers << Provider::file(url.toLocalFile());
        }
    }
    if (providers.isEmpty()) {
        if (std::optional<std::variant<QByteArray, QImage>> image = clipboardImage(mime))
            providers << Provider { Provider::Kind::ImageData, {}, std::move(*image) };
    }
    return providers;
}

std::optional<std::variant<QByteArray, QImage>> ReferenceIntake::clipboardImage(const QMimeData* mime)
{
    if (!mime)
        return std::nullopt;
    // Picture types as offered, the lossless PNG and the common JPEG first.
    QStringList offered;
    for (const QString& format : mime->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        // Drops the six characters of "image/" and then an "x-" prefix: "image/x-bmp" is tested as
        // "bmp". The list keeps the full original name, since mime->data() has to be asked with
        // it.
        QByteArray subtype = format.mid(6).toLatin1().toLower();
        if (subtype.startsWith("x-"))
            subtype.remove(0, 2);
        if (NRImageEncoding::isPictureFormat(subtype))
            offered << format;
    }
    const auto rank = [](const QString& format) {
        if (format == QLatin1String("image/png"))
            return 0;
        if (format == QLatin1String("image/jpeg"))
            return 1;
        return 2;
    };
    // The stable sort keeps the offered order among equal ranks: webp, bmp, jpeg, png becomes png,
    // jpeg, webp, bmp.
    std::stable_sort(
        offered.begin(), offered.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    for (const QString& format : std::as_const(offered)) {
        QByteArray bytes = mime->data(format);
        // A type can be offered and still deliver no bytes; the loop then tries the next one.
        if (!bytes.isEmpty())
            return std::variant<QByteArray, QImage>(std::move(bytes));
    }
    // No encoded picture: contents that hold an image object already (its
    // own copies) hand it over without decoding anything.
    if (mime->hasImage()) {
        QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull())
            return std::variant<QByteArray, QImage>(std::move(image));
    }
    return std::nullopt;
}

bool ReferenceIntake::clipboardHasImage()
{
    // Uses the same provider list as pasteCommand, so both agree on whether there is something to
    // paste. A copied local file counts here whatever its type.
    return !providersFrom(QGuiApplication::clipboard()->mimeData()).isEmpty();
}

bool ReferenceIntake::pasteCommand()
{
    const QList<Provider> providers = providersFrom(QGuiApplication::clipboard()->mimeData());
    if (providers.isEmpty())
        return false;
    return handleImageDrop(providers);
}

// Menu paste ---------------------------------------------------------------------

void ReferenceIntake::pasteReferenceImagesFromPasteboard()
{
    pasteFrom(QGuiApplication::clipboard()->mimeData());
}

QStringList ReferenceIntake::imageFilesFrom(const QMimeData* mime)
{
    QStringList files;
    if (mime && mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile() && isImageFile(url.toLocalFile()))
                files << url.toLocalFile();
        }
    }
    return files;
}

void ReferenceIntake::pasteFrom(const QMimeData* mime)
{
    // Files win over picture data, and here they are filtered by extension, which pasteCommand
    // does not do. Copied files that are not pictures therefore leave the way open for
    // clipboardImage.
    const QStringList files = imageFilesFrom(mime);
    if (!files.isEmpty()) {
        const int L = limit();
        if (count() >= L) {
            errorToast(removeFirstText(L));
            return;
        }
        // At least 1 after the check above. With a limit of 10, 8 images present and 5 files, the
        // first two are started and the message reports the rest as ignored.
        const int take = L - count();
        for (int i = 0; i < std::min(take, int(files.size())); ++i)
            appendReferenceImageFile(files.at(i));
        if (take < files.size())
            errorToast(overflowIgnoredText(L));
        return;
    }
    if (const std::optional<std::variant<QByteArray, QImage>> image = clipboardImage(mime)) {
        // On a full list this returns without a message, unlike the file branch above.
        appendReferenceImage(*image);
        return;
    }
    ToastCenter::shared().show(clipboardEmptyText, false);
}

// File panels --------------------------------------------------------------------

QCoro::Task<> ReferenceIntake::openImagePanel()
{
    QPointer<ReferenceIntake> self(this);
    QStringList chosen = co_await FilePanels::shared().openFiles(panelTitle(limit()), imageNameFilters(), true);
    if (!self || chosen.isEmpty())
        co_return;
    // Measured after the panel closes, because the draft or its model can change while it is open.
    // The files then load independently of one another, so they may reach the draft in a different
    // order than chosen; loadPickedImages keeps the order.
    const int currentRoom = room();
    for (int i = 0; i < std::min(currentRoom, int(chosen.size())); ++i)
        appendReferenceImageFile(chosen.at(i));
    if (currentRoom < chosen.size())
        errorToast(overflowIgnoredText(limit()));
}

void ReferenceIntake::startOpenImagePanel()
{
    // The returned task is dropped on purpose: a QCoro task starts running when called and
    // continues without being awaited.
    openImagePanel();
}

QCoro::Task<> ReferenceIntake::pickImages()
{
    QPointer<ReferenceIntake> self(this);
    QStringList chosen = co_await FilePanels::shared().openFiles(panelTitle(limit()), imageNameFilters(), true);
    if (!self || chosen.isEmpty())
        co_return;
    co_await loadPickedImages(std::move(chosen));
}

void ReferenceIntake::startPickImages()
{
    pickImages();
}

QCoro::Task<> ReferenceIntake::loadPickedImages(QStringList paths)
{
    QPointer<ReferenceIntake> self(this);
    // Room is fixed once for the whole pick, so the closing message matches the slice really
    // taken: 5 files with room for 2 report the first 2 as taken, even though the count has grown
    // by then.
    const int startCount = count();
    const int startRoom = room();
    const bool wasFull = startCount >= limit();
    const int total = int(paths.size());
    const QStringList slice = paths.mid(0, std::min(startRoom, total));
    const auto reportOverflow = [&] {
        if (startRoom < total)
            errorToast(wasFull ? removeFirstText(limit()) : tookFirstText(limit(), startRoom));
    };
    if (slice.isEmpty()) {
        reportOverflow();
        co_return;
    }
    // All tiles of the pick appear together, then go one by one as the loop advances.
    setRefsProcessing(m_refsProcessing + int(slice.size()));
    int outstanding = int(slice.size());
    // However the loop ends, no spinner tile of this pick is left behind.
    ScopeGuard done([self, &outstanding] {
        // outstanding is captured by reference and must be declared before the guard. If the loop
        // breaks off after one of three images, 2 tiles are left to remove; after a full run it is
        // 0 and nothing changes.
        if (self)
            self->setRefsProcessing(self->m_refsProcessing - outstanding);
    });
    int failures = 0;
    for (const QString& path : slice) {
        std::optional<EncodedImage> prepared;
        // One file at a time: images land in the order picked, and only one of them is held in
        // memory as raw bytes by this loop.
        std::optional<QByteArray> bytes = co_await readFile(path);
        if (!self)
            co_return;
        if (bytes) {
            prepared = co_await prepare(*bytes);
            if (!self)
                co_return;
        }
        if (!prepared)
            ++failures;
        // The engine or the list may have changed while the image was prepared:
        // the limit is checked again so that the list never grows past it.
        else if (m_draft && count() < limit())
            m_draft->appendReferenceImage(*prepared);
        // Lowered together with the shared count, so the guard does not take the same tile away
        // twice.
        --outstanding;
        setRefsProcessing(m_refsProcessing - 1);
    }
    // An image dropped because the list filled up is not a failure. If 2 of 5 fail, the message
    // names 2; if all fail, the general text is shown instead.
    if (failures > 0)
        errorToast(failures == slice.size() ? processingFailedText : someFailedText(failures));
    reportOverflow();
}

#include "moc_ReferenceIntake.cpp"
