#pragma once

#include "Core/State/SectionRefresh.h"
#include "Shared/APIModels/Gallery.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CreateDraft;
class GenerationStore;
class IndustryStore;

/// The logic of the home page: greeting, balance, the entries into the other
/// sections, the recent works, the industry cards and the hot prompt cards
/// with their preview. It owns no store; it keeps only the cards it fetched.
class HomeController : public QObject, public SectionReloader
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(SectionReloader)

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY environmentChanged)
    Q_PROPERTY(GenerationStore* genStore READ genStore WRITE setGenStore NOTIFY environmentChanged)
    Q_PROPERTY(IndustryStore* industryStore READ industryStore WRITE setIndustryStore NOTIFY environmentChanged)
    Q_PROPERTY(CreateDraft* draft READ draft WRITE setDraft NOTIFY environmentChanged)

    /// "上午好", "下午好" or "晚上好", for the hour on the shared clock now.
    Q_PROPERTY(QString greeting READ greeting NOTIFY headerChanged)
    /// The greeting, "，" and the user's name (or "创作者").
    Q_PROPERTY(QString greetingLine READ greetingLine NOTIFY headerChanged)
    Q_PROPERTY(qint64 balance READ balance NOTIFY headerChanged)
    /// The first 12 image jobs (Generation values).
    Q_PROPERTY(QVariantList recentWorks READ recentWorks NOTIFY recentWorksChanged)
    Q_PROPERTY(QVariantList promptCards READ promptCardsValue NOTIFY promptCardsChanged)
    Q_PROPERTY(bool promptsLoading READ promptsLoading NOTIFY promptsLoadingChanged)
    /// The job whose detail sheet is open, or null.
    Q_PROPERTY(QVariant detailGen READ detailGenValue NOTIFY detailGenChanged)
    /// The card whose preview sheet is open, or null.
    Q_PROPERTY(QVariant previewCard READ previewCardValue NOTIFY previewCardChanged)

public:
    static constexpr int recentLimit = 12;

    explicit HomeController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] GenerationStore* genStore() const { return m_genStore; }
    void setGenStore(GenerationStore* store);
    [[nodiscard]] IndustryStore* industryStore() const { return m_industryStore; }
    void setIndustryStore(IndustryStore* store);
    [[nodiscard]] CreateDraft* draft() const { return m_draft; }
    void setDraft(CreateDraft* draft);

    /// The greeting of an hour, 0 to 23.
    [[nodiscard]] static QString greetingFor(int hour);
    [[nodiscard]] QString greeting() const;
    [[nodiscard]] QString greetingLine() const;
    [[nodiscard]] qint64 balance() const;
    [[nodiscard]] QVariantList recentWorks() const;
    [[nodiscard]] const QList<PromptCard>& promptCards() const { return m_promptCards; }
    [[nodiscard]] QVariantList promptCardsValue() const;
    [[nodiscard]] bool promptsLoading() const { return m_promptsLoading; }
    [[nodiscard]] QVariant detailGenValue() const;
    [[nodiscard]] QVariant previewCardValue() const;

    /// Jobs, then industries (never forced), then the prompt cards, each awaited.
    QCoro::Task<> reload();
    QCoro::Task<> loadPromptCards();
    /// The refresh command's step for this page. The command has just
    /// refreshed the jobs for the home section, so only the industries and
    /// the prompt cards follow: one Ctrl+R asks for the job list once.
    QCoro::Task<RefreshOutcome> reloadSection() override;

    Q_INVOKABLE void startReload();
    /// A quick-create card: 0 image, 1 video.
    Q_INVOKABLE void openCreate(int tab);
    /// "全部" of the recent works.
    Q_INVOKABLE void openAllWorks();
    Q_INVOKABLE void openCopilot();
    Q_INVOKABLE void openCredits();
    /// An industry card, by its index in the industry store.
    Q_INVOKABLE void enterIndustry(int index);
    /// A recent work's tile: a running job opens nothing.
    Q_INVOKABLE void openRecent(const QVariant& gen);
    Q_INVOKABLE void closeDetail();
    Q_INVOKABLE void openPreview(const QVariant& card);
    Q_INVOKABLE void cancelPreview();
    /// "立即使用" of the preview: the sheet closes first, then the card is used.
    Q_INVOKABLE void usePreview(const QVariant& card);

Q_SIGNALS:
    void environmentChanged();
    void headerChanged();
    void recentWorksChanged();
    void promptCardsChanged();
    void promptsLoadingChanged();
    void detailGenChanged();
    void previewCardChanged();

private:
    /// Steps 2 and 3 of `reload`: the industries, then the prompt cards.
    QCoro::Task<> reloadAfterJobs();
    [[nodiscard]] bool demo() const;
    void setPromptsLoading(bool on);

    QPointer<AppState> m_appState;
    QPointer<GenerationStore> m_genStore;
    QPointer<IndustryStore> m_industryStore;
    QPointer<CreateDraft> m_draft;
    QList<PromptCard> m_promptCards;
    bool m_promptsLoading = false;
    LatestReply m_promptLoads;
    std::optional<Generation> m_detailGen;
    std::optional<PromptCard> m_previewCard;
};
