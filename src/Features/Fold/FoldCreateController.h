#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Shared/APIModels/Fold.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class FoldStore;

/// The new fold sheet's form: theme, brand and copy points cut to their
/// limits (in user-perceived characters), fold count and design mode, the
/// estimate, the submit button's title, and what a submit ends in (the sheet
/// closes, the credit-shortage alert, or the inline error with its toast).
/// One controller per presentation: a new sheet starts empty. The copy points'
/// editor holds them through `contentText`, which keeps them whole while the
/// editor shows only as much as it draws quickly (a paste of emoji stalled
/// the window for seconds).
class FoldCreateController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(FoldStore* store READ store WRITE setStore NOTIFY storeChanged)

    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(QString brand READ brand WRITE setBrand NOTIFY brandChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    /// How the three fields take a paste: cut as their texts are.
    Q_PROPERTY(FieldRule themeRule READ themeRule CONSTANT)
    Q_PROPERTY(FieldRule brandRule READ brandRule CONSTANT)
    Q_PROPERTY(FieldRule contentRule READ contentRule CONSTANT)
    /// The copy points' editor's text: `content`, both ways, pasted by `contentRule`.
    Q_PROPERTY(DraftEditorText* contentText READ contentText CONSTANT)
    Q_PROPERTY(QString themeCounter READ themeCounter NOTIFY themeChanged)
    Q_PROPERTY(bool themeAtLimit READ themeAtLimit NOTIFY themeChanged)
    Q_PROPERTY(QString contentCounter READ contentCounter NOTIFY contentChanged)
    Q_PROPERTY(bool contentAtLimit READ contentAtLimit NOTIFY contentChanged)
    /// The copy points' placeholder shows while they are empty.
    Q_PROPERTY(bool contentPlaceholderVisible READ contentPlaceholderVisible NOTIFY contentChanged)

    Q_PROPERTY(int folds READ folds WRITE setFolds NOTIFY foldsChanged)
    /// [{folds, label}] for the fold chips.
    Q_PROPERTY(QVariantList foldChoices READ foldChoices CONSTANT)
    /// "ai" or "compose".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    /// [{mode, title, description, icon, recommended}] for the mode cards, in order.
    Q_PROPERTY(QVariantList modeCards READ modeCards CONSTANT)

    /// The estimate card: `estimateLead` then, in the AI mode, `estimateFigure` highlighted.
    Q_PROPERTY(QString estimateLead READ estimateLead NOTIFY estimateChanged)
    Q_PROPERTY(QString estimateFigure READ estimateFigure NOTIFY estimateChanged)
    /// "余额 N", or empty while the balance is unknown.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY balanceChanged)
    Q_PROPERTY(QString submitTitle READ submitTitle NOTIFY submitTitleChanged)
    Q_PROPERTY(QString estimateAccessibility READ estimateAccessibility NOTIFY estimateChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    /// The store's creation is running: the planning view shows.
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)

    /// The inline error under the estimate card, or empty.
    Q_PROPERTY(QString localError READ localError NOTIFY localErrorChanged)
    /// The shortage alert's message; the alert shows while it is not empty.
    Q_PROPERTY(QString insufficientCreditsText READ insufficientCreditsText NOTIFY insufficientCreditsTextChanged)

public:
    static constexpr int themeLimit = 100;
    static constexpr int brandLimit = 40;
    static constexpr int contentLimit = 1500;
    static const QString planningTitle;

    explicit FoldCreateController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] FoldStore* store() const { return m_store; }
    void setStore(FoldStore* store);

    [[nodiscard]] QString theme() const { return m_theme; }
    void setTheme(const QString& text);
    [[nodiscard]] QString brand() const { return m_brand; }
    void setBrand(const QString& text);
    [[nodiscard]] QString content() const { return m_content; }
    void setContent(const QString& text);
    [[nodiscard]] static FieldRule themeRule() { return FieldRule::cutAt(themeLimit); }
    [[nodiscard]] static FieldRule brandRule() { return FieldRule::cutAt(brandLimit); }
    [[nodiscard]] static FieldRule contentRule() { return FieldRule::cutAt(contentLimit); }
    [[nodiscard]] QString themeCounter() const;
    [[nodiscard]] bool themeAtLimit() const;
    [[nodiscard]] DraftEditorText* contentText() const { return m_contentText; }
    [[nodiscard]] QString contentCounter() const;
    [[nodiscard]] bool contentAtLimit() const;
    [[nodiscard]] bool contentPlaceholderVisible() const { return m_content.isEmpty(); }

    [[nodiscard]] int folds() const { return m_folds; }
    void setFolds(int folds);
    [[nodiscard]] static QVariantList foldChoices();
    [[nodiscard]] QString mode() const { return FoldCatalog::rawValue(m_mode); }
    void setMode(const QString& raw);
    [[nodiscard]] static QVariantList modeCards();

    [[nodiscard]] qint64 panels() const;
    /// Credits of the AI mode: 200 a fold (saturating).
    [[nodiscard]] qint64 estimate() const;
    [[nodiscard]] QString estimateLead() const;
    [[nodiscard]] QString estimateFigure() const;
    [[nodiscard]] QString balanceText() const;
    [[nodiscard]] QString submitTitle() const;
    [[nodiscard]] QString estimateAccessibility() const;
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool creating() const;

    [[nodiscard]] QString localError() const { return m_localError; }
    [[nodiscard]] QString insufficientCreditsText() const { return m_insufficientCreditsText; }

    /// The characters a person sees (grapheme clusters).
    [[nodiscard]] static int characterCount(const QString& text);

    /// The submit button. The outcome arrives as `dismissRequested`, the
    /// shortage alert, or the inline error with its toast.
    Q_INVOKABLE void submit();
    QCoro::Task<> submitTask();
    /// Either button of the shortage alert closed it.
    Q_INVOKABLE void closeShortageAlert();
    /// "去充值": the recharge sheet over this one.
    Q_INVOKABLE void openRecharge();

Q_SIGNALS:
    void appStateChanged();
    void storeChanged();
    void themeChanged();
    void brandChanged();
    void contentChanged();
    void foldsChanged();
    void modeChanged();
    void estimateChanged();
    void balanceChanged();
    void submitTitleChanged();
    void canSubmitChanged();
    void creatingChanged();
    void localErrorChanged();
    void insufficientCreditsTextChanged();
    /// The creation went through: the sheet closes.
    void dismissRequested();

private:
    void setLocalError(const QString& text);
    void setInsufficientCreditsText(const QString& text);

    QPointer<AppState> m_appState;
    QPointer<FoldStore> m_store;
    QMetaObject::Connection m_creditsConnection;
    QMetaObject::Connection m_creatingConnection;
    QString m_theme;
    QString m_brand;
    QString m_content;
    DraftEditorText* m_contentText;
    int m_folds = 3;
    FoldCatalog::DesignMode m_mode = FoldCatalog::DesignMode::Ai;
    QString m_localError;
    QString m_insufficientCreditsText;
};
