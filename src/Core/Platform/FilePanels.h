#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;

/// The system's file panels: where to save a file, which files to open.
/// Everything that asks the user for a file goes through `FilePanels::shared()`,
/// which tests replace with scripted answers.
class FilePanels : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Asks where to save. `nameFilters` are Qt name filters ("JPEG 图片 (*.jpg *.jpeg)");
    /// the panel starts in `startFolder`, or the nearest folder above it that
    /// exists, or the home folder. Answers the chosen local path, or nullopt
    /// when the panel was closed without one, or answered with something that
    /// names no local file (which the panels tell the user themselves).
    virtual QCoro::Task<std::optional<QString>> saveFile(
        QString title, QString suggestedName, QStringList nameFilters, QString startFolder = {})
        = 0;
    /// Asks for files to open. Answers the chosen local paths; empty when cancelled.
    virtual QCoro::Task<QStringList> openFiles(
        QString title, QStringList nameFilters, bool allowMultiple = false, QString startFolder = {})
        = 0;

    /// The installed panels, or the QML panels of the application's engine.
    static FilePanels& shared();
    /// Installs `panels` as the shared panels (for tests); null restores the default.
    static void setShared(FilePanels* panels);
    /// The local file a dialog's `answer` names: a file URL, or a path without
    /// a scheme (a relative one taken in `folder`); empty when it names none.
    /// A name without an extension gets the default one of `nameFilter`, the
    /// filter chosen in a save panel.
    [[nodiscard]] static QString localPath(const QUrl& answer, const QString& folder, const QString& nameFilter = {});
    /// The extension a file saved under `nameFilter` ("MPEG-4 视频 (*.mp4)")
    /// gets when its name has none: the filter's first; empty when it has none.
    [[nodiscard]] static QString defaultExtension(const QString& nameFilter);
    /// The engine in which the default panels create their dialogs; the
    /// application registers its engine once at start.
    static void useEngine(QQmlEngine* engine);

    /// Installs Qt's own texts in Chinese, whatever the system's language: the
    /// panels' buttons and labels among them. Once; needs the application.
    static void installTranslations();

    /// The question asked before a save replaces the file at `path`.
    [[nodiscard]] static QString replaceQuestion(const QString& path);

private:
    [[nodiscard]] static QString localPathOf(const QUrl& answer, const QString& folder);
};

/// Panels shown as QtQuick.Dialogs FileDialogs, created in the registered
/// engine when asked and destroyed when answered. Without an engine every
/// panel answers as cancelled.
class QmlFilePanels final : public FilePanels
{
    Q_OBJECT
public:
    explicit QmlFilePanels(QQmlEngine* engine = nullptr, QObject* parent = nullptr);

    void setEngine(QQmlEngine* engine);

    QCoro::Task<std::optional<QString>> saveFile(
        QString title, QString suggestedName, QStringList nameFilters, QString startFolder = {}) override;
    QCoro::Task<QStringList> openFiles(
        QString title, QStringList nameFilters, bool allowMultiple = false, QString startFolder = {}) override;

Q_SIGNALS:
    /// A dialog has been created and opened (for UI drivers and tests).
    void dialogOpened(QObject* dialog);

private:
    enum class Mode { OpenFile = 0, OpenFiles = 1, SaveFile = 2 };
    QCoro::Task<QStringList> run(
        Mode mode, QString title, QStringList nameFilters, QString startFolder, QString suggestedName);

    QPointer<QQmlEngine> m_engine;
};
