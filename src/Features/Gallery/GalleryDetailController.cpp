/*
 * Holds one gallery work and derives the texts and picture addresses of its full-window view from
 * it, all re-read on workChanged. A drag runs through dragChanged() into the offset that moves the
 * picture and dims the backdrop, and dragEnded() decides between closing and springing back.
 * Saving runs as a coroutine behind a busy flag. Replicating hands the work to the draft and the
 * app state, which are held but not owned.
 */
#include "Features/Gallery/GalleryDetailController.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Media/SaveToFile.h"
#include "Core/State/AppSection.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Features/Gallery/GalleryPageController.h"
#include "Shared/MediaLocation.h"
#include "Shared/ScopeGuard.h"

#include <cmath>

GalleryDetailController::GalleryDetailController(QObject* parent)
    : QObject(parent)
{
}

void GalleryDetailController::setWork(const GalleryWork& work)
{
    if (m_work == work)
        return;
    m_work = work;
    Q_EMIT workChanged();
}

void GalleryDetailController::setWorkValue(const QVariant& value)
{
    // A null or foreign value is ignored, so the last work stays when the page's detail value
    // turns null.
    if (value.canConvert<GalleryWork>() && !value.isNull())
        setWork(value.value<GalleryWork>());
}

void GalleryDetailController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT environmentChanged();
}

void GalleryDetailController::setDraft(CreateDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT environmentChanged();
}

QString GalleryDetailController::numberText() const
{
    return GalleryPageController::numberText(m_work);
}

QString GalleryDetailController::authorText() const
{
    return GalleryPageController::authorText(m_work);
}

QString GalleryDetailController::engineLabel() const
{
    return brandedModelName(m_work.model);
}

QUrl GalleryDetailController::detailImageUrl() const
{
    if (!m_work.images.isEmpty())
        return MediaLocation::urlOf(m_work.images.first());
    // A demo work without images shows the placeholder, while mediaUrl() still offers its thumb.
    if (m_work.demo.value_or(false))
        return {};
    return MediaLocation::urlOf(m_work.thumb);
}

QUrl GalleryDetailController::mediaUrl() const
{
    if (!m_work.images.isEmpty())
        return MediaLocation::urlOf(m_work.images.first());
    return MediaLocation::urlOf(m_work.thumb);
}

double GalleryDetailController::backdropFactor() const
{
    // An offset of 210 gives 0.5; from 315 on the floor of 0.25 holds.
    return std::max(1.0 - std::abs(m_dragOffset) / 420.0, 0.25);
}

void GalleryDetailController::dragChanged(double dx, double dy)
{
    if (std::hypot(dx, dy) < dragMinimum)
        return;
    // Sideways moves keep the last offset: (10, 12) fails because 12 is not above 1.2 * 10, (10,
    // 13) passes.
    if (std::abs(dy) > verticalDominance * std::abs(dx))
        setDragOffset(dy);
}

bool GalleryDetailController::dragEnded(double dx, double dy, double vy)
{
    Q_UNUSED(dx)
    const double predicted = dy + vy * predictionSeconds;
    // Distance or fling alone is enough: dy 100 at 900 per second predicts 100 + 225 = 325, above
    // 300. The offset is left for resetDrag().
    if (std::abs(dy) > dismissDistance || std::abs(predicted) > dismissPredicted)
        return true;
    setDragOffset(0);
    return false;
}

void GalleryDetailController::resetDrag()
{
    setDragOffset(0);
}

void GalleryDetailController::download()
{
    const QUrl url = mediaUrl();
    // The coroutine runs at once up to its first wait, so a second click already finds m_saving
    // set.
    if (!url.isValid() || m_saving)
        return;
    runDownload(url);
}

QCoro::Task<> GalleryDetailController::runDownload(QUrl url)
{
    // The button is busy for the whole save; the toasts and a closed panel
    // go as on every other page that saves a picture.
    const BusyFlag saving(this, &GalleryDetailController::setSaving);
    co_await SaveToFile::savePicture(this, std::move(url), [](SaveToFile::State, const QString&) {});
}

void GalleryDetailController::replicate()
{
    if (m_draft)
        m_draft->replicate(m_work.prompt, m_work.model, m_work.size);
    // The tab is set before the section, so Create opens with the image tab chosen.
    if (m_appState) {
        m_appState->setCreateTab(CreateTab::Image);
        m_appState->setSection(AppSection::Create);
    }
    Q_EMIT closeRequested();
}

void GalleryDetailController::setSaving(bool on)
{
    if (m_saving == on)
        return;
    m_saving = on;
    Q_EMIT savingChanged();
}

void GalleryDetailController::setDragOffset(double offset)
{
    // qFuzzyCompare() is relative and fails next to 0, the resting offset; adding 1 to both sides
    // avoids that.
    if (qFuzzyCompare(m_dragOffset + 1, offset + 1))
        return;
    m_dragOffset = offset;
    Q_EMIT dragOffsetChanged();
}

#include "moc_GalleryDetailController.cpp"
