#pragma once

#include "Core/Voice/NRVoiceFlow.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CreateDraft;

/// The image page's voice input: one hold-to-talk flow for the page's life,
/// with a confirm step (the record button's release shows the confirm card)
/// and the card form of the recording overlay. The card fills the prompt with
/// the recognised words or is closed; either way its clip is deleted, since
/// the image page keeps no voice messages.
class CreateVoiceInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CreateDraft* draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(NRVoiceFlow* flow READ flow CONSTANT)
    /// Whether a microphone can be used (the record button's look only).
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    /// The recording overlay shows while a press starts or records.
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY stepChanged)
    /// The confirm card shows while a finished recording waits.
    Q_PROPERTY(bool showConfirm READ showConfirm NOTIFY stepChanged)

public:
    explicit CreateVoiceInput(QObject* parent = nullptr);
    ~CreateVoiceInput() override;

    [[nodiscard]] CreateDraft* draft() const { return m_draft; }
    void setDraft(CreateDraft* draft);
    [[nodiscard]] NRVoiceFlow* flow() const { return m_flow; }
    [[nodiscard]] bool available() const { return m_available; }
    [[nodiscard]] bool overlayVisible() const;
    [[nodiscard]] bool showConfirm() const;

    /// The page came on screen: the flow confirms at release, with the card overlay.
    Q_INVOKABLE void appear();
    /// The page left the screen: a waiting card closes (its clip deleted).
    Q_INVOKABLE void disappear();
    /// "填入咒语": the recognised words become the prompt; the card closes.
    Q_INVOKABLE void fillPrompt();
    /// The card's "取消": it closes and its clip is deleted.
    Q_INVOKABLE void closeCard();

Q_SIGNALS:
    void draftChanged();
    void availableChanged();
    void stepChanged();

private:
    QPointer<CreateDraft> m_draft;
    NRVoiceFlow* m_flow;
    bool m_available = false;
};
