#include "Features/Video/VideoPageController.h"

#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/VideoCatalog.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AppState.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Create/PromptOptimize.h"
#include "Shared/APIError.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ScopeGuard.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

struct EngineFace {
    const char16_t* badge;
    const char16_t* description;
    const char* icon;
};

EngineFace faceOf(const NRVideoModel& model)
{
    switch (model.value()) {
    case NRVideoModel::seedance25:
        return { u"最新", u"电影感运镜 · 中文语义强 · 1080p", "film" };
    case NRVideoModel::seedance20:
        return { u"稳定", u"成熟稳定 · 性价比高 · 1080p", "play.rectangle" };
    case NRVideoModel::hailuo23:
        break;
    }
    return { u"经典", u"经典稳定 · 1080P 可选（限 6s）", "waveform" };
}

} // namespace

VideoPageController::VideoPageController(QObject* parent)
    : QObject(parent)
{
    NotificationCenter::shared().observe(NRNotification::pasteReferenceImage, this, [this] { handlePasteMenu(); });
}

VideoPageController::~VideoPageController() = default;

// Dependencies ---------------------------------------------------------------------

AppState* VideoPageController::appState() const
{
    return m_appState;
}

void VideoPageController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    wireAppState();
    Q_EMIT dependenciesChanged();
}

VideoDraft* VideoPageController::draft() const
{
    return m_draft;
}

void VideoPageController::setDraft(VideoDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    wireDraft();
    Q_EMIT dependenciesChanged();
}

VideoStore* VideoPageController::store() const
{
    return m_store;
}

void VideoPageController::setStore(VideoStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    wireStore();
    Q_EMIT dependenciesChanged();
}

QObject* VideoPageController::storeObject() const
{
    return m_store;
}

void VideoPageController::setStoreObject(QObject* store)
{
    setStore(qobject_cast<VideoStore*>(store));
}

void VideoPageController::wireStore()
{
    CreatePage::disconnectAll(m_storeConnections);
    m_rows = rowsOfStore();
    if (VideoStore* store = m_store) {
        m_storeConnections << connect(store, &QAbstractItemModel::modelReset, this, [this] { fullUpdate(); });
        m_storeConnections << connect(store, &QAbstractItemModel::layoutChanged, this, [this] { fullUpdate(); });
        m_storeConnections << connect(store, &QAbstractItemModel::rowsInserted, this, [this] { fullUpdate(); });
        m_storeConnections << connect(store, &QAbstractItemModel::rowsRemoved, this, [this] { fullUpdate(); });
        m_storeConnections << connect(store, &QAbstractItemModel::rowsMoved, this, [this] { fullUpdate(); });
        m_storeConnections << connect(store, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                rowsChanged(topLeft.row(), bottomRight.row());
            });
    }
    Q_EMIT currentTaskChanged();
}

void VideoPageController::wireDraft()
{
    CreatePage::disconnectAll(m_draftConnections);
    if (VideoDraft* draft = m_draft) {
        for (auto signal : { &VideoDraft::promptChanged, &VideoDraft::modeChanged, &VideoDraft::modelChanged,
                 &VideoDraft::durationChanged, &VideoDraft::ratioChanged, &VideoDraft::resolutionChanged,
                 &VideoDraft::firstFrameChanged, &VideoDraft::isSubmittingChanged, &VideoDraft::canSubmitChanged,
                 &VideoDraft::estimatedCreditsChanged })
            m_draftConnections << connect(draft, signal, this, &VideoPageController::consoleChanged);
    }
    Q_EMIT consoleChanged();
}

void VideoPageController::wireAppState()
{
    CreatePage::disconnectAll(m_appStateConnections);
    if (AppState* appState = m_appState) {
        m_appStateConnections << connect(appState, &AppState::createTabChanged, this, [this] { resetSessionStage(); });
        m_appStateConnections << connect(appState, &AppState::sectionChanged, this, [this] {
            if (m_appState && m_appState->section() != AppSection::Create)
                resetSessionStage();
        });
    }
}

bool VideoPageController::demo() const
{
    return m_appState && m_appState->demoMode();
}

// Stage and selection ----------------------------------------------------------------

QSizeF VideoPageController::stageSize(double width, double height) const
{
    const std::optional<VideoTask> task = currentTask();
    return VideoPage::stageSize(width, height, task ? task->aspectRatio() : 16.0 / 9.0);
}

QVariant VideoPageController::selectedTaskIDValue() const
{
    return m_selected ? QVariant(*m_selected) : QVariant();
}

std::optional<VideoTask> VideoPageController::currentTask() const
{
    if (!m_store || m_store->tasks().isEmpty())
        return std::nullopt;
    if (m_selected) {
        if (std::optional<VideoTask> chosen = m_store->job(*m_selected))
            return chosen;
    }
    return m_store->tasks().first();
}

QVariant VideoPageController::currentTaskValue() const
{
    const std::optional<VideoTask> task = currentTask();
    return task ? QVariant::fromValue(*task) : QVariant();
}

QString VideoPageController::stageState() const
{
    return VideoPage::stageStateName(VideoPage::stageState(currentTask()));
}

bool VideoPageController::showActionBar() const
{
    const std::optional<VideoTask> task = currentTask();
    return task && !VideoPage::isActiveStatus(task->status);
}

QUrl VideoPageController::currentVideoUrl() const
{
    const std::optional<VideoTask> task = currentTask();
    return task ? VideoPage::videoUrl(*task) : QUrl();
}

QVariant VideoPageController::detailTaskValue() const
{
    return m_detailTask ? QVariant::fromValue(*m_detailTask) : QVariant();
}

void VideoPageController::setDetailTaskValue(const QVariant& value)
{
    std::optional<VideoTask> task;
    if (value.metaType() == QMetaType::fromType<VideoTask>())
        task = value.value<VideoTask>();
    if (!task && !m_detailTask)
        return;
    m_detailTask = task;
    Q_EMIT detailTaskChanged();
}

void VideoPageController::select(const std::optional<QString>& id)
{
    if (m_selected == id)
        return;
    m_selected = id;
    Q_EMIT selectionChanged();
    Q_EMIT currentTaskChanged();
}

void VideoPageController::tileTapped(const QString& id)
{
    select(id);
    if (!m_store)
        return;
    const std::optional<VideoTask> task = m_store->job(id);
    if (task && !VideoPage::isActiveStatus(task->status))
        setDetailTaskValue(QVariant::fromValue(*task));
}

void VideoPageController::resetSessionStage()
{
    if (m_selected)
        select(std::nullopt);
}

QList<VideoPage::Row> VideoPageController::rowsOfStore() const
{
    QList<VideoPage::Row> rows;
    if (!m_store)
        return rows;
    rows.reserve(m_store->tasks().size());
    for (const VideoTask& task : m_store->tasks())
        rows << VideoPage::Row { task.id, task.status };
    return rows;
}

void VideoPageController::fullUpdate()
{
    QList<VideoPage::Row> current = rowsOfStore();
    if (current != m_rows) {
        const std::optional<QString> next = VideoPage::nextSelection(m_rows, current, m_selected);
        m_rows = std::move(current);
        select(next);
    }
    Q_EMIT currentTaskChanged();
}

void VideoPageController::rowsChanged(int first, int last)
{
    // A poll changes one row in place: only a changed row can have just
    // succeeded, so the rule runs on those rows alone and a long list costs
    // no more than a short one.
    if (!m_store || first < 0 || last >= m_store->tasks().size() || last >= m_rows.size()) {
        fullUpdate();
        return;
    }
    const QList<VideoTask>& tasks = m_store->tasks();
    std::optional<QString> succeeded;
    bool currentTouched = false;
    const std::optional<QString> shownId = [&]() -> std::optional<QString> {
        const std::optional<VideoTask> shown = currentTask();
        return shown ? std::optional<QString>(shown->id) : std::nullopt;
    }();
    for (int row = first; row <= last; ++row) {
        VideoPage::Row& seen = m_rows[row];
        const VideoTask& task = tasks.at(row);
        if (seen.id != task.id) {
            fullUpdate();
            return;
        }
        if (!succeeded && task.status == QLatin1String("succeeded") && seen.status != QLatin1String("succeeded")
            && seen.status != QLatin1String("failed"))
            succeeded = task.id;
        seen.status = task.status;
        if (shownId == task.id)
            currentTouched = true;
    }
    if (succeeded && succeeded != m_selected) {
        select(succeeded);
        return;
    }
    if (currentTouched)
        Q_EMIT currentTaskChanged();
}

QCoro::Task<> VideoPageController::start()
{
    QPointer<VideoPageController> self(this);
    QPointer<VideoStore> store = m_store;
    if (store)
        co_await store->refresh(demo());
    if (!self)
        co_return;
    if (!m_selected && m_store && !m_store->tasks().isEmpty())
        select(m_store->tasks().first().id);
    Q_EMIT startFinished();
}

void VideoPageController::startPage()
{
    if (m_started)
        return;
    m_started = true;
    start();
}

// Console ------------------------------------------------------------------------------

bool VideoPageController::promptEmpty() const
{
    return !m_draft || m_draft->prompt().trimmed().isEmpty();
}

QString VideoPageController::modeTitle() const
{
    return VideoPage::modeTitle(m_draft ? m_draft->mode() : QString());
}

QString VideoPageController::engineTitle() const
{
    return m_draft ? m_draft->engine().displayName() : QString();
}

QString VideoPageController::paramsTitle() const
{
    return m_draft ? VideoPage::paramsTitle(m_draft->duration(), m_draft->ratio(), m_draft->resolution()) : QString();
}

QString VideoPageController::generateTitle() const
{
    return VideoPage::generateTitle(m_draft ? m_draft->estimatedCredits() : 0);
}

bool VideoPageController::canSubmit() const
{
    return m_draft && m_draft->canSubmit();
}

bool VideoPageController::submitting() const
{
    return m_draft && m_draft->isSubmitting();
}

QVariant VideoPageController::insufficientCreditsValue() const
{
    return m_insufficientCreditsText ? QVariant(*m_insufficientCreditsText) : QVariant();
}

void VideoPageController::setInsufficientCreditsValue(const QVariant& text)
{
    setInsufficientCreditsText(
        text.isNull() || !text.isValid() ? std::nullopt : std::optional<QString>(text.toString()));
}

void VideoPageController::setErrorText(const QString& text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void VideoPageController::setInsufficientCreditsText(const std::optional<QString>& text)
{
    if (m_insufficientCreditsText == text)
        return;
    m_insufficientCreditsText = text;
    Q_EMIT insufficientCreditsChanged();
}

void VideoPageController::commandReturn()
{
    if (canSubmit())
        startSubmit();
}

void VideoPageController::startSubmit()
{
    submit();
}

QCoro::Task<> VideoPageController::submit()
{
    QPointer<VideoPageController> self(this);
    QPointer<VideoDraft> draft = m_draft;
    QPointer<VideoStore> store = m_store;
    ScopeGuard finished([self] {
        if (self)
            Q_EMIT self->submitFinished();
    });
    if (!draft || !store || draft->isSubmitting())
        co_return;
    if (VideoPage::promptTooLong(draft->prompt())) {
        setErrorText(VideoPage::promptTooLongText);
        ToastCenter::shared().show(VideoPage::promptTooLongText, true);
        co_return;
    }
    setErrorText({});

    const qint64 estimate = draft->estimatedCredits();
    const QStringList notes = VideoPage::chargeNotes(
        draft->engine().displayName(), draft->duration(), draft->ratio(), draft->resolution(), draft->mode());
    // What is sent; only that is cleared afterwards, so text typed or a frame
    // added while the request ran is kept.
    const QString sentPrompt = draft->prompt();
    const std::optional<QByteArray> sentFrame = draft->firstFrame();
    const bool demoNow = demo();
    draft->setIsSubmitting(true);
    ScopeGuard freeButton([draft] {
        if (draft)
            draft->setIsSubmitting(false);
    });

    std::optional<VideoTask> job;
    std::optional<APIError> apiError;
    try {
        VideoTask submitted = co_await store->submit(draft, demoNow);
        job = std::move(submitted);
    } catch (const APIError& error) {
        apiError = error;
    } catch (...) {
    }
    if (!self || !draft)
        co_return;

    if (!job) {
        CreateConsole::reportSubmitRefusal(
            apiError, VideoPage::submitFailedText, [this](const QString& text) { setInsufficientCreditsText(text); },
            [this](const QString& text) { setErrorText(text); });
        co_return;
    }

    Q_EMIT promptFocusReleased();
    if (draft->prompt() == sentPrompt)
        draft->setPrompt(QString());
    if (draft->firstFrame() == sentFrame)
        draft->setFirstFrame(std::nullopt);
    select(job->id);

    QStringList subline = notes;
    ChargeNoticeCenter::Notice notice;
    notice.demo = demoNow;
    if (demoNow) {
        notice.title = QStringLiteral("演示模式");
        notice.headline = QStringLiteral("不扣积分");
        subline << QStringLiteral("登录后按价扣积分");
    } else {
        notice.title = QStringLiteral("已加入成像槽");
        notice.headline = QStringLiteral("本次消耗 %1 积分").arg(job->creditsCost.value_or(estimate));
    }
    notice.subline = subline.join(QStringLiteral(" · "));
    ChargeNoticeCenter::shared().show(notice, 2.2);

    QPointer<AppState> appState = m_appState;
    if (!demoNow && appState) {
        try {
            co_await appState->refreshMe();
        } catch (...) {
            // The balance stays as it was; the job is submitted either way.
        }
    }
}

void VideoPageController::setOptimizeLoading(bool on)
{
    if (m_optimizeLoading == on)
        return;
    m_optimizeLoading = on;
    Q_EMIT optimizeChanged();
}

void VideoPageController::startOptimize()
{
    runOptimize();
}

QCoro::Task<> VideoPageController::runOptimize()
{
    QPointer<VideoPageController> self(this);
    if (!m_draft)
        co_return;
    const QString prompt = m_draft->prompt().trimmed();
    if (prompt.isEmpty() || m_optimizeLoading)
        co_return;
    if (!(m_appState && m_appState->signedIn()) && !demo()) {
        ToastCenter::shared().show(VideoPage::polishSignInText, true);
        co_return;
    }
    setOptimizeLoading(true);
    std::optional<QString> reference;
    if (const std::optional<QByteArray>& frame = m_draft->firstFrame())
        reference = VideoPage::imageDataUrl(*frame);
    std::optional<PromptOptimizeResult> result;
    try {
        PromptOptimizeResult received = co_await PromptOptimizeService::optimize(prompt, reference);
        result = std::move(received);
    } catch (const APIError& error) {
        if (self && !error.cancelled)
            ToastCenter::shared().show(error.message, true);
    } catch (...) {
        if (self)
            ToastCenter::shared().show(VideoPage::polishFailedText, true);
    }
    if (!self)
        co_return;
    if (result)
        showPolishResult(QVariant::fromValue(*result));
    setOptimizeLoading(false);
    Q_EMIT optimizeFinished();
}

void VideoPageController::showPolishResult(const QVariant& result)
{
    if (result.metaType() != QMetaType::fromType<PromptOptimizeResult>())
        return;
    if (m_optimizeFlow)
        m_optimizeFlow->deleteLater();
    m_optimizeFlow = new PromptOptimizeFlow(result.value<PromptOptimizeResult>(), this);
    Q_EMIT optimizeChanged();
}

void VideoPageController::closePolish()
{
    if (!m_optimizeFlow)
        return;
    m_optimizeFlow->deleteLater();
    m_optimizeFlow = nullptr;
    Q_EMIT optimizeChanged();
}

void VideoPageController::replaceWithPolished(const QString& text)
{
    if (!m_draft || text.trimmed().isEmpty())
        return;
    m_draft->setPrompt(text.trimmed());
    ToastCenter::shared().show(QStringLiteral("已替换为优化咒语"));
}

void VideoPageController::appendPolished(const QString& text)
{
    if (!m_draft || text.trimmed().isEmpty())
        return;
    m_draft->setPrompt(VideoPage::appendPolished(m_draft->prompt(), text.trimmed()));
    ToastCenter::shared().show(QStringLiteral("已插入到原文后"));
}

void VideoPageController::goRecharge()
{
    setInsufficientCreditsText(std::nullopt);
    RechargeCenter::shared().open();
}

void VideoPageController::dismissInsufficientCredits()
{
    setInsufficientCreditsText(std::nullopt);
}

// Panels ---------------------------------------------------------------------------------

void VideoPageController::setActivePanel(const QString& panel)
{
    const QString value = VideoPage::panelTitle(panel).isEmpty() ? QString() : panel;
    if (m_activePanel == value)
        return;
    m_activePanel = value;
    Q_EMIT activePanelChanged();
}

QVariantList VideoPageController::engines() const
{
    QVariantList list;
    const QString chosen = m_draft ? m_draft->model() : QString();
    for (const NRVideoModel& model : NRVideoModel::allCases()) {
        const EngineFace face = faceOf(model);
        list << QVariantMap { { QStringLiteral("id"), model.rawValue() },
            { QStringLiteral("name"), model.displayName() },
            { QStringLiteral("badge"), QString::fromUtf16(face.badge) },
            { QStringLiteral("description"), QString::fromUtf16(face.description) },
            { QStringLiteral("icon"), QString::fromLatin1(face.icon) }, { QStringLiteral("price"), model.priceLabel() },
            { QStringLiteral("selected"), model.rawValue() == chosen } };
    }
    return list;
}

QVariantList VideoPageController::durations() const
{
    QVariantList list;
    if (!m_draft)
        return list;
    for (qint64 seconds : m_draft->engine().durations())
        list << QVariantMap { { QStringLiteral("value"), seconds },
            { QStringLiteral("title"), QStringLiteral("%1 秒").arg(seconds) },
            { QStringLiteral("selected"), seconds == m_draft->duration() } };
    return list;
}

QVariantList VideoPageController::resolutions() const
{
    QVariantList list;
    if (!m_draft)
        return list;
    for (const NRVideoResolution& resolution : m_draft->engine().resolutions())
        list << QVariantMap { { QStringLiteral("id"), resolution.id }, { QStringLiteral("title"), resolution.label },
            { QStringLiteral("selected"), resolution.id == m_draft->resolution() } };
    return list;
}

QString VideoPageController::ratioLabel() const
{
    return VideoPage::ratioLabel(m_draft ? m_draft->mode() : QString());
}

bool VideoPageController::ratiosEnabled() const
{
    return !m_draft || m_draft->videoMode() != VideoMode::Image2Video;
}

void VideoPageController::chooseMode(const QString& mode)
{
    if (m_draft)
        m_draft->setMode(mode);
}

void VideoPageController::chooseEngine(const QString& id)
{
    if (m_draft)
        m_draft->setModel(id);
}

void VideoPageController::chooseDuration(qint64 seconds)
{
    if (!m_draft)
        return;
    m_draft->setDuration(seconds);
    const NRVideoModel engine = m_draft->engine();
    if (!engine.isComboAllowed(m_draft->resolution(), seconds) && engine.resolutions().size() > 1)
        m_draft->selectResolution(engine.resolutions().at(1).id);
}

void VideoPageController::chooseRatio(const QString& ratio)
{
    // The ratio follows the first frame in image-to-video: the chips are inert.
    if (m_draft && ratiosEnabled())
        m_draft->setRatio(ratio);
}

void VideoPageController::chooseResolution(const QString& id)
{
    if (m_draft)
        m_draft->selectResolution(id);
}

// First frame ------------------------------------------------------------------------------

void VideoPageController::beginFrame()
{
    if (++m_framesPending == 1)
        Q_EMIT framesProcessingChanged();
}

void VideoPageController::endFrame()
{
    if (m_framesPending > 0 && --m_framesPending == 0)
        Q_EMIT framesProcessingChanged();
}

void VideoPageController::frameReady(
    quint64 generation, const std::optional<EncodedImage>& prepared, const QString& failureText)
{
    // A frame added after this one is the one the user wants now.
    if (generation != m_frameGeneration || !m_draft)
        return;
    if (!prepared) {
        ToastCenter::shared().show(failureText, true);
        return;
    }
    m_draft->setFirstFrame(prepared->data);
    ToastCenter::shared().show(m_draft->videoMode() == VideoMode::Image2Video ? VideoPage::frameAddedText
                                                                              : VideoPage::frameReferenceAddedText);
}

void VideoPageController::appendFirstFrame(const std::variant<QByteArray, QImage>& image)
{
    beginFrame();
    runAppendFrame(image, ++m_frameGeneration);
}

QCoro::Task<> VideoPageController::runAppendFrame(std::variant<QByteArray, QImage> image, quint64 generation)
{
    QPointer<VideoPageController> self(this);
    ScopeGuard done([self] {
        if (self)
            self->endFrame();
    });
    std::optional<EncodedImage> prepared = co_await ReferenceIntake::prepare(std::move(image));
    if (self)
        frameReady(generation, prepared, VideoPage::frameFailedText);
}

void VideoPageController::appendFirstFrameFile(const QString& path)
{
    beginFrame();
    runAppendFrameFile(path, ++m_frameGeneration);
}

QCoro::Task<> VideoPageController::runAppendFrameFile(QString path, quint64 generation)
{
    QPointer<VideoPageController> self(this);
    ScopeGuard done([self] {
        if (self)
            self->endFrame();
    });
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        frameReady(generation, std::nullopt, VideoPage::frameReadFailedText);
        co_return;
    }
    std::optional<EncodedImage> prepared = co_await ReferenceIntake::prepareFile(std::move(path));
    if (self)
        frameReady(generation, prepared, VideoPage::frameFailedText);
}

QCoro::Task<> VideoPageController::openFirstFramePanel()
{
    QPointer<VideoPageController> self(this);
    const QStringList chosen = co_await FilePanels::shared().openFiles(
        QStringLiteral("选择首帧图"), ReferenceIntake::imageNameFilters(), false);
    if (self && !chosen.isEmpty())
        appendFirstFrameFile(chosen.first());
}

void VideoPageController::startFirstFramePanel()
{
    openFirstFramePanel();
}

bool VideoPageController::takeProvider(const ReferenceIntake::Provider& provider)
{
    switch (provider.kind) {
    case ReferenceIntake::Provider::Kind::FileUrl:
        appendFirstFrameFile(provider.path);
        return true;
    case ReferenceIntake::Provider::Kind::ImageData:
        appendFirstFrame(provider.image);
        return true;
    case ReferenceIntake::Provider::Kind::Other:
        break;
    }
    return false;
}

bool VideoPageController::handleDrop(const QList<QUrl>& urls, const QByteArray& imageData)
{
    const QList<ReferenceIntake::Provider> providers = ReferenceIntake::providersFromDrop(urls, imageData);
    return !providers.isEmpty() && takeProvider(providers.first());
}

bool VideoPageController::pasteCommand()
{
    return pasteCommandFrom(QGuiApplication::clipboard()->mimeData());
}

bool VideoPageController::pasteCommandFrom(const QMimeData* mime)
{
    const QList<ReferenceIntake::Provider> providers = ReferenceIntake::providersFrom(mime);
    return !providers.isEmpty() && takeProvider(providers.first());
}

void VideoPageController::pasteFirstFrameFrom(const QMimeData* mime)
{
    const QStringList files = ReferenceIntake::imageFilesFrom(mime);
    if (!files.isEmpty()) {
        appendFirstFrameFile(files.first());
        return;
    }
    if (mime && mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull()) {
            appendFirstFrame(image);
            return;
        }
    }
    ToastCenter::shared().show(ReferenceIntake::clipboardEmptyText, false);
}

void VideoPageController::handlePasteMenu()
{
    if (!m_appState || m_appState->section() != AppSection::Create || m_appState->createTab() != CreateTab::Video)
        return;
    pasteFirstFrameFrom(QGuiApplication::clipboard()->mimeData());
}
