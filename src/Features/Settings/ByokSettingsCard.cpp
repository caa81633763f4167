/*
 * Joins the settings store, two editor texts and the open/closed flag into what the card shows,
 * and forwards the user's actions to the store. The store does the network work and shows the
 * toasts; this class mostly derives texts from its state and re-emits its signals so that QML
 * reads them again. Loading starts with the first appeared(), and m_shown keeps earlier session
 * changes from triggering it. The store and editor texts are children of the card and live as long
 * as it does.
 */
#include "Features/Settings/ByokSettingsCard.h"

#include "Core/State/AppState.h"

const QString ByokSettingsCard::keySavedNote = QStringLiteral("API Key 已保存，重新输入以更换");
const QString ByokSettingsCard::keySavedPlaceholder = QStringLiteral("已保存，重新输入以更换");
const QString ByokSettingsCard::keyPlaceholderExample = QStringLiteral("sk-…");
const QString ByokSettingsCard::footerText = QStringLiteral("保存前需先通过连接测试；服务端保存时也会强制复测");
const QString ByokSettingsCard::unshownUse = QStringLiteral("测试和保存时一并使用");

ByokSettingsCard::ByokSettingsCard(QObject* parent)
    : QObject(parent)
    , m_store(new ByokSettingsStore(this))
    , m_endpointText(new DraftEditorText(FieldRules::passage(), unshownUse, this))
    , m_modelText(new DraftEditorText(FieldRules::passage(), unshownUse, this))
{
    // The binding runs both ways: typing goes to the store through the setter, and the store's own
    // changes come back through the change signal.
    m_endpointText->follow(
        m_store, &ByokSettingsStore::endpoint, &ByokSettingsStore::setEndpoint, &ByokSettingsStore::endpointChanged);
    m_modelText->follow(
        m_store, &ByokSettingsStore::model, &ByokSettingsStore::setModel, &ByokSettingsStore::modelChanged);
    // The store fills the form (the saved model name loaded, the address
    // emptied once saved): undo never goes back before what it put there.
    m_endpointText->restartOnDraftChanges();
    m_endpointText->pastesAnAddress();
    m_modelText->restartOnDraftChanges();
    // Every change the user makes in either field, as in the key's.
    connect(m_endpointText, &DraftEditorText::edited, this, &ByokSettingsCard::fieldEdited);
    connect(m_modelText, &DraftEditorText::edited, this, &ByokSettingsCard::fieldEdited);
    // The status texts and the switch depend on both the saved configuration and `expanded`, so
    // each of these two sources has to raise both signals.
    connect(m_store, &ByokSettingsStore::savedChanged, this, &ByokSettingsCard::statusChanged);
    connect(m_store, &ByokSettingsStore::savedChanged, this, &ByokSettingsCard::enableSwitchChanged);
    connect(this, &ByokSettingsCard::expandedChanged, this, &ByokSettingsCard::statusChanged);
    connect(this, &ByokSettingsCard::expandedChanged, this, &ByokSettingsCard::enableSwitchChanged);
    // The store raises this for test and model-list changes as well, which is what refreshes
    // resultLine and modelMenuTitle.
    connect(m_store, &ByokSettingsStore::rulesChanged, this, &ByokSettingsCard::rulesChanged);
}

void ByokSettingsCard::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    // Only a move between signed in and signed out reloads; a refreshed
    // profile of the same user does not.
    m_signIn.follow(this, appState, nullptr, [this](bool) {
        if (m_shown)
            reload();
    });
    Q_EMIT appStateChanged();
    // A different AppState may carry another session, so a card already on screen loads again.
    if (m_shown)
        reload();
}

bool ByokSettingsCard::enableSwitch() const
{
    // An enabled configuration holds the switch on even with the card closed; otherwise the switch
    // simply mirrors whether the form is open.
    return m_store->enabled() || m_expanded;
}

QString ByokSettingsCard::statusLine() const
{
    // Three cases: in use (with the model name, or a generic word when none is saved), saved but
    // switched off, and nothing saved.
    if (m_store->configured() && m_store->enabled()) {
        const QString model = m_store->savedModelText();
        return QStringLiteral("自配生效 · ") + (model.isEmpty() ? QStringLiteral("自配模型") : model);
    }
    if (m_store->configured())
        return QStringLiteral("自配已停用 · 平台默认引擎");
    return QStringLiteral("平台默认引擎 · 可自配第三方模型（BYOK）");
}

bool ByokSettingsCard::statusActive() const
{
    return m_store->configured() && m_store->enabled();
}

bool ByokSettingsCard::showsEndpointLine() const
{
    return m_expanded && m_store->configured() && !m_store->endpointMaskedText().isEmpty();
}

bool ByokSettingsCard::showsKeyNote() const
{
    return m_expanded && m_store->configured() && m_store->hasKey();
}

QString ByokSettingsCard::keyPlaceholder() const
{
    return m_store->hasKey() ? keySavedPlaceholder : keyPlaceholderExample;
}

bool ByokSettingsCard::saveEnabled() const
{
    return m_store->canSaveEnabled();
}

QString ByokSettingsCard::resultLine() const
{
    // Every state other than a finished test, such as one still running, falls back to the hint.
    switch (m_store->testState()) {
    case ByokSettingsStore::TestState::Ok:
        return QStringLiteral("连接成功 · 延迟 %1 ms，可以保存").arg(m_store->testLatencyMs());
    case ByokSettingsStore::TestState::Fail:
        return QStringLiteral("测试未通过：") + m_store->testReason();
    default:
        return footerText;
    }
}

QString ByokSettingsCard::modelMenuTitle() const
{
    return QStringLiteral("选择模型（%1）").arg(m_store->models().size());
}

void ByokSettingsCard::appeared()
{
    if (m_shown)
        return;
    // Set before loading, so a repeated call returns early. Unlike reload(), this does not put the
    // store into Loading first, so it relies on the store already being in that state.
    m_shown = true;
    m_store->load(m_appState);
}

void ByokSettingsCard::reload()
{
    // Has to come first: load() returns at once in any other state, so without it a retry after an
    // error would do nothing.
    m_store->setLoading();
    m_store->load(m_appState);
}

void ByokSettingsCard::retry()
{
    reload();
}

void ByokSettingsCard::setExpanded(bool value)
{
    if (m_expanded == value)
        return;
    m_expanded = value;
    Q_EMIT expandedChanged();
}

void ByokSettingsCard::setEnableSwitch(bool on)
{
    // Turning the switch on only opens the form; nothing is sent until the user saves. Turning it
    // off closes the form and, if a configuration is in use, asks the service to disable it.
    setExpanded(on);
    if (!on && m_store->configured() && m_store->enabled())
        m_store->disableFromSwitch();
    // The switch may have to snap back (an enabled configuration keeps it on
    // until the switch-off lands).
    Q_EMIT enableSwitchChanged();
}

void ByokSettingsCard::chooseModel(const QString& id)
{
    // The user's choice, undoable as typing is.
    m_modelText->setInput(id);
    // A test result belongs to the model it was run with, so picking another one discards it,
    // together with the fetched list.
    m_store->fieldEdited();
}

void ByokSettingsCard::fetchModels()
{
    m_store->fetchModels();
}

void ByokSettingsCard::test()
{
    m_store->test();
}

void ByokSettingsCard::saveAndEnable()
{
    // Must precede the save: with the flag off, the store could take the save for a disable-only
    // one or send the configuration as disabled.
    m_store->setFormEnabled(true);
    saveThenClose();
}

QCoro::Task<> ByokSettingsCard::saveThenClose()
{
    QPointer<ByokSettingsCard> self(this);
    co_await m_store->save();
    // Closing depends on the saved state after the wait, not on a return value. The store is the
    // card's child, so `self` has to be checked before m_store is read.
    if (self && m_store->enabled())
        setExpanded(false);
}

void ByokSettingsCard::confirmClear()
{
    m_store->remove();
}

#include "moc_ByokSettingsCard.cpp"
