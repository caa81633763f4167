/*
 * Runs one shared check of overlapping loads against five stores with different interfaces.
 * subject() builds the store a row asks for and wraps it in a LoaderSubject: the path, a reply
 * builder, and functions that start a load, read what shows, tell whether it is busy and wait for
 * the end. The reply builders put a given name into the field that the reading function later
 * returns, which is how the check tells one load's answer from another's. The stores are members
 * because those functions reach them through this, so they must live until the check is over.
 */
#include "TestMain.h"

#include "Await.h"
#include "LateReplies.h"
#include "ServiceFixture.h"

#include "Core/State/GalleryStore.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Core/State/PricingStore.h"
#include "Core/State/VideoStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>
#include <vector>

// The loaders of the long-lived stores when their loads overlap: only the
// newest load's outcome shows, whichever answers last, and a failed load
// leaves no busy flag up.

namespace {

enum class Loader { Gallery, Industries, Pricing, ImageJobs, VideoJobs };

// The name becomes the id of the single work, which firstId() reads back. The other fields are the
// same for every reply, so two replies differ in nothing but the name.
QJsonObject galleryPage(const QString& name)
{
    return QJsonObject { { "total", 1 }, { "page", 1 }, { "pageSize", 12 }, { "hasMore", false },
        { "works",
            QJsonArray { QJsonObject { { "id", name }, { "prompt", "p" }, { "model", "seedream-pro" },
                { "size", "1024x1024" }, { "likeCount", 0 }, { "likedByMe", false } } } } };
}

// Here the name is read back from the slug, since these entries are not told apart by an id.
QJsonObject industries(const QString& name)
{
    return QJsonObject { { "industries", QJsonArray { QJsonObject { { "slug", name }, { "name", name } } } } };
}

// The name travels as the cost label of one studio model. Its id has to stay the one that the
// lookup in subject() asks for, or the label is not found and an empty text shows.
QJsonObject pricing(const QString& name)
{
    return QJsonObject { { "plans", QJsonArray {} }, { "summary", QJsonArray {} },
        { "studioModels",
            QJsonArray { QJsonObject { { "id", "seedream-lite" }, { "base", 1 }, { "costLabel", name } } } },
        { "image2imageExtra", 12 }, { "videoSummary", QJsonArray {} } };
}

QJsonObject imageJobs(const QString& name)
{
    // A finished job: a list reply starts no poller for it.
    return FakeImage::list({ FakeImage::job(name, "succeeded") });
}

QJsonObject videoJobs(const QString& name)
{
    return FakeVideo::list({ FakeVideo::task(name, "succeeded") });
}

// Gives an empty list a text of its own, so that a load which showed nothing can't be mistaken for
// one with an empty name.
template<typename List> QString firstId(const List& list)
{
    return list.isEmpty() ? QStringLiteral("(none)") : list.first().id;
}

} // namespace

// Lets the enum pass through a QVariant, which is how Qt Test stores the values of a row.
Q_DECLARE_METATYPE(Loader)

class StoreLateRepliesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;

    std::unique_ptr<GalleryStore> gallery;
    std::unique_ptr<IndustryStore> industryStore;
    std::unique_ptr<QSignalSpy> industryOutcomes;
    std::unique_ptr<PricingStore> pricingStore;
    std::unique_ptr<GenerationStore> images;
    std::unique_ptr<VideoStore> videos;
    // Tasks of the loads started and not yet awaited. IndustryStore::refresh() hands out none, so
    // for that store settle() has nothing but the sync to wait on.
    std::vector<QCoro::Task<>> loads;

    /// Waits for the loads started so far, then for what they queued.
    void settle()
    {
        // Awaiting moves each task out, so the list is emptied afterwards; a second settle() must
        // not await the same ones again.
        for (QCoro::Task<>& load : loads)
            awaitTask(std::move(load));
        loads.clear();
        // A failure here returns from settle() alone. It is recorded, but the calling test goes
        // on.
        QVERIFY(fixture.sync());
    }

    // Call it after init(), once for a row: it replaces the member store, and a subject made
    // earlier would then read the new one.
    LoaderSubject subject(Loader loader)
    {
        const auto settled = [this] { settle(); };
        switch (loader) {
        case Loader::Gallery:
            gallery = std::make_unique<GalleryStore>(nullptr);
            // The error comes before the list, so a failed load shows its message even if works
            // from an earlier load are still held.
            return { "/api/gallery", galleryPage, [this] { loads.push_back(gallery->reload(false)); },
                [this] { return gallery->lastError().value_or(firstId(gallery->works())); },
                [this] { return gallery->isLoading(); }, settled };
        case Loader::Industries:
            // Its failures reach the page as the outcome of a refresh.
            industryStore = std::make_unique<IndustryStore>(nullptr);
            // Attached before the first refresh, so that no outcome is missed.
            industryOutcomes = std::make_unique<QSignalSpy>(industryStore.get(), &IndustryStore::refreshFinished);
            return { "/api/industries", industries, [this] { industryStore->refresh(); },
                [this] {
                    // Looks at the last outcome alone: a failure followed by a success shows the
                    // list again. The first argument tells success, the second holds the message.
                    if (!industryOutcomes->isEmpty() && !industryOutcomes->last().at(0).toBool())
                        return industryOutcomes->last().at(1).toString();
                    const QList<NRIndustry> list = industryStore->industries();
                    return list.isEmpty() ? QStringLiteral("(none)") : list.first().slug;
                },
                [] { return false; }, settled };
        case Loader::Pricing: {
            // A load runs alone; the demo's list is what lets a second one
            // start while the first is still on its way.
            pricingStore = std::make_unique<PricingStore>(nullptr);
            // Needs a few changes before it is returned, unlike the other subjects, because this
            // store shows a failure differently and needs a step between two loads.
            LoaderSubject page { "/api/pricing", pricing, [this] { loads.push_back(pricingStore->fetch(false, true)); },
                [this] {
                    if (pricingStore->source() == PricingStore::Source::Fallback)
                        return QStringLiteral("(built-in)");
                    // "new 分": the label of the row the reply named.
                    return pricingStore->costLabel(NRModel::seedreamLite).value_or(QString()).section(u' ', 0, 0);
                },
                [this] { return pricingStore->loading(); }, settled };
            // A failed load shows as the built-in price list here, not as the message of the
            // reply.
            page.failed = QStringLiteral("(built-in)");
            page.between = [this] { awaitTask(pricingStore->fetch(true, false)); };
            return page;
        }
        case Loader::ImageJobs:
            images = std::make_unique<GenerationStore>(nullptr);
            images->setLaunchArguments({});
            return { "/api/generate", imageJobs, [this] { loads.push_back(images->refresh(false)); },
                [this] { return images->lastError().value_or(firstId(images->generations())); },
                [this] { return images->isLoading(); }, settled };
        case Loader::VideoJobs:
            videos = std::make_unique<VideoStore>(nullptr);
            videos->setLaunchArguments({});
            return { "/api/video", videoJobs, [this] { loads.push_back(videos->refresh(false)); },
                [this] { return videos->lastError().value_or(firstId(videos->tasks())); },
                [this] { return videos->isLoading(); }, settled };
        }
        // Not reached, as each loader returns from its own case. Without a default label the
        // compiler can warn when a new loader has no case.
        return {};
    }

private Q_SLOTS:
    void init() { fixture.begin(); }
    // Drops the tasks first, then the stores they came from, and ends the fixture last, when no
    // store is left to use it. A row builds one store; resetting the empty pointers does nothing.
    void cleanup()
    {
        loads.clear();
        gallery.reset();
        industryOutcomes.reset();
        industryStore.reset();
        pricingStore.reset();
        images.reset();
        videos.reset();
        fixture.end();
    }

    void onlyTheNewestLoadShows_data()
    {
        addLateCaseRows<Loader>({ { "gallery", Loader::Gallery }, { "industries", Loader::Industries },
            { "pricing", Loader::Pricing }, { "image jobs", Loader::ImageJobs }, { "video jobs", Loader::VideoJobs } });
    }
    void onlyTheNewestLoadShows()
    {
        QFETCH(Loader, loader);
        QFETCH(LateCase, kase);
        // The subject is built in the call itself, when init() has already begun the fixture.
        checkOnlyTheNewestLoadShows(
            service, [this] { return fixture.sync(); }, subject(loader), kase);
    }
};

SORVEX_TEST_MAIN(StoreLateRepliesTest)
#include "tst_storelatereplies.moc"
