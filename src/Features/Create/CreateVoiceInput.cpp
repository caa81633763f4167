#include "Features/Create/CreateVoiceInput.h"

#include "Core/State/CreateDraft.h"
#include "Core/Voice/NRVoiceLook.h"
#include "Core/Voice/NRVoiceStore.h"

CreateVoiceInput::CreateVoiceInput(QObject* parent)
    : QObject(parent)
    , m_flow(new NRVoiceFlow(this))
{
    connect(m_flow, &NRVoiceFlow::stepChanged, this, &CreateVoiceInput::stepChanged);
    // The flow never sends from this page: it has a confirm step.
    connect(m_flow, &NRVoiceFlow::sendVoice, this,
        [](const NRVoiceResult& result) { NRVoiceStore::remove(result.fileName); });
}

CreateVoiceInput::~CreateVoiceInput()
{
    // A card still waiting when the page goes leaves no clip behind.
    m_flow->endConfirm(true);
}

void CreateVoiceInput::setDraft(CreateDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

bool CreateVoiceInput::overlayVisible() const
{
    return m_flow->pressActive();
}

bool CreateVoiceInput::showConfirm() const
{
    return m_flow->step() == NRVoiceFlow::Step::Confirm;
}

void CreateVoiceInput::appear()
{
    m_flow->setDirectFinish(false);
    m_flow->setTwoZoneMode(false);
    const bool available = NRVoicePermission::available();
    if (m_available != available) {
        m_available = available;
        Q_EMIT availableChanged();
    }
}

void CreateVoiceInput::disappear()
{
    m_flow->endConfirm(true);
    m_flow->recorder()->releaseWarmSession();
}

void CreateVoiceInput::fillPrompt()
{
    if (!showConfirm())
        return;
    const QString words = m_flow->confirmResult().transcript;
    // Without words the prompt keeps what was typed (the card's action is off then).
    if (m_draft && NRVoiceLook::hasWords(words))
        m_draft->setPrompt(words.trimmed());
    m_flow->endConfirm(true);
}

void CreateVoiceInput::closeCard()
{
    m_flow->endConfirm(true);
}

#include "moc_CreateVoiceInput.cpp"
