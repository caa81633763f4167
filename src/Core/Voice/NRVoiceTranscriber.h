#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

/// Speech recognition over a stored voice clip. Never fails: a clip that
/// cannot be recognised, or a machine without a recogniser, gives nothing.
class NRVoiceTranscriber
{
public:
    virtual ~NRVoiceTranscriber() = default;

    /// The words recognised in the clip stored as `fileName`, or nothing.
    virtual QCoro::Task<std::optional<QString>> transcribe(QString fileName) = 0;
};

/// The transcriber of this program: the shared speech recogniser over a
/// stored clip, given up after 30 s without an answer.
class NRSpeechTranscriber final : public NRVoiceTranscriber
{
public:
    static constexpr int kWatchdogMs = 30000;
    QCoro::Task<std::optional<QString>> transcribe(QString fileName) override;
};
