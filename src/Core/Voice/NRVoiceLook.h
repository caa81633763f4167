#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// What the voice views show, decided here so that the views only draw:
/// bubble bars and lengths, the overlay's clock, countdown and hints.
class NRVoiceLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Bar heights (0.25…0.94) of a clip, from its name and length only.
    Q_INVOKABLE static QList<qreal> bars(const QString& fileName, double duration);
    /// The length as "N″", rounded half away from zero, at least 1.
    Q_INVOKABLE static QString durationText(double duration);
    /// "m:ss" of the whole seconds of `elapsed`.
    Q_INVOKABLE static QString clock(double elapsed);
    /// Seconds left when 10 or fewer remain (never below 0); −1 otherwise.
    Q_INVOKABLE static int remainingWarning(double elapsed);
    /// The clock line: "0:07 / 1:00", or "还有 N 秒" in the last ten seconds.
    Q_INVOKABLE static QString clockLine(double elapsed);
    /// Hint of the full-screen overlay: { text, danger }.
    Q_INVOKABLE static QVariantMap zoneHint(bool zoneEngaged, int armedAction);
    /// Release hint of the card overlay: { icon, text, danger }.
    Q_INVOKABLE static QVariantMap cardHint(bool starting, bool willTranscribe, bool willCancel);
    /// The card overlay's live text: { text, primary }.
    Q_INVOKABLE static QVariantMap liveText(bool starting, const QString& transcript);
    /// The overlay's accessible label: "录音中，" + clock + "，" + hint.
    Q_INVOKABLE static QString overlayLabel(double elapsed, const QString& hint);
    /// Whether a transcript has words (trimmed of whitespace).
    Q_INVOKABLE static bool hasWords(const QString& text);
    /// The confirm card's line: the transcript when it has words; else that
    /// none were recognised, offering the clip as a voice message only where
    /// the card can send one.
    Q_INVOKABLE static QString confirmText(const QString& transcript, bool allowVoiceSend);
};
