#pragma once

#include "Core/Media/SaveToFile.h"
#include "Shared/APIModels/Fold.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ExportFolder;

/// The fold result page, on the copy of the project it was given: the
/// header's texts, saving the long image through the picture export,
/// sharing its link, and fetching the PDF into a private folder of the
/// page's own (removed with the page), from where it can be saved where the
/// user picks. It never asks the fold store.
class FoldResultController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// A FoldProject (as the project page hands it on).
    Q_PROPERTY(QVariant project READ projectValue WRITE setProjectValue NOTIFY projectChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY projectChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY projectChanged)
    /// "消耗 N 积分"; empty: no capsule.
    Q_PROPERTY(QString creditsText READ creditsText NOTIFY projectChanged)
    Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY projectChanged)
    Q_PROPERTY(QString placeholderSeed READ placeholderSeed NOTIFY projectChanged)
    Q_PROPERTY(SaveToFile::State saveState READ saveState NOTIFY saveStateChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY saveStateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY saveStateChanged)
    Q_PROPERTY(bool canShareImage READ canShareImage NOTIFY projectChanged)
    Q_PROPERTY(bool pdfDownloading READ pdfDownloading NOTIFY pdfChanged)
    Q_PROPERTY(QString pdfTitle READ pdfTitle NOTIFY pdfChanged)
    Q_PROPERTY(bool canDownloadPdf READ canDownloadPdf NOTIFY pdfChanged)
    /// The PDF is downloaded: the item reads "分享 PDF".
    Q_PROPERTY(bool hasLocalPdf READ hasLocalPdf NOTIFY pdfChanged)
    Q_PROPERTY(QString localPdfPath READ localPdfPath NOTIFY pdfChanged)

public:
    using SaveState = SaveToFile::State;

    static const QString defaultTitle;
    static const QString pdfFailedText;
    static const QString pdfReadyText;
    static const QString pdfExportedText;
    static const QString pdfExportFailedText;

    explicit FoldResultController(QObject* parent = nullptr);
    ~FoldResultController() override;

    [[nodiscard]] const std::optional<FoldProject>& project() const { return m_project; }
    void setProject(const std::optional<FoldProject>& project);
    [[nodiscard]] QVariant projectValue() const;
    void setProjectValue(const QVariant& value);

    [[nodiscard]] QString navigationTitle() const;
    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QString creditsText() const;
    [[nodiscard]] QUrl imageUrl() const;
    [[nodiscard]] QString placeholderSeed() const;
    [[nodiscard]] SaveState saveState() const { return m_saveState; }
    [[nodiscard]] QString saveFailure() const { return m_saveFailure; }
    [[nodiscard]] QString saveTitle() const;
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool canShareImage() const;
    [[nodiscard]] bool pdfDownloading() const { return m_pdfDownloading; }
    [[nodiscard]] QString pdfTitle() const;
    [[nodiscard]] bool canDownloadPdf() const;
    [[nodiscard]] bool hasLocalPdf() const { return !m_localPdfPath.isEmpty(); }
    [[nodiscard]] QString localPdfPath() const { return m_localPdfPath; }

    /// The PDF's file name: "Sorvex折页-" + the title with / : ? % * | < > "
    /// (and NUL) as "-" ("fold" when empty) + "-" + the id's first six
    /// characters ("/" and NUL as "-") + ".pdf"; past 255 bytes the title
    /// part is shortened between characters.
    [[nodiscard]] static QString pdfFileName(const QString& title, const QString& id);
    /// Whether the file at `path` opens as a PDF.
    [[nodiscard]] static bool opensAsPdf(const QString& path);

    /// Save: downloads the long image and hands it to the picture export.
    Q_INVOKABLE void save();
    QCoro::Task<> saveTask();
    /// "分享": copies the long image's link.
    Q_INVOKABLE void shareImage();
    /// "PDF": downloads the PDF into the page's private folder.
    Q_INVOKABLE void downloadPdf();
    QCoro::Task<> downloadPdfTask();
    /// "分享 PDF": saves a copy where the user picks.
    Q_INVOKABLE void sharePdf();
    QCoro::Task<> sharePdfTask();

Q_SIGNALS:
    void projectChanged();
    void saveStateChanged();
    void pdfChanged();

private:
    void setSaveState(SaveState state, const QString& failure = {});
    void setPdfDownloading(bool on);
    /// The save panel of "分享 PDF" is open: a second tap opens no second one.
    void setExporting(bool on);

    std::optional<FoldProject> m_project;
    SaveState m_saveState = SaveState::Idle;
    QString m_saveFailure;
    bool m_pdfDownloading = false;
    /// The PDF's private folder, removed with the page; shared with a save under way, which keeps it until the copy has
    /// ended.
    std::shared_ptr<ExportFolder> m_pdfFolder;
    QString m_localPdfPath;
    bool m_exporting = false;
};
