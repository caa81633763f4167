#include "Core/Platform/FilePanels.h"

#include "Core/Design/ToastCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QWindow>

#include <QCoro/QCoroSignal>

namespace {

FilePanels* g_installed = nullptr;

QmlFilePanels& defaultPanels()
{
    static QmlFilePanels* panels = new QmlFilePanels(nullptr, QCoreApplication::instance());
    return *panels;
}

// The answer of one dialog, whichever way it comes (accepted, rejected, or
// the dialog destroyed with its engine).
class PanelAnswer : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    bool accepted = false;

public Q_SLOTS:
    void accept() { finish(true); }
    void reject() { finish(false); }

Q_SIGNALS:
    void answered();

private:
    void finish(bool ok)
    {
        if (done)
            return;
        done = true;
        accepted = ok;
        Q_EMIT answered();
    }
};

QWindow* dialogParentWindow()
{
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (qobject_cast<QQuickWindow*>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

/// The folder a panel starts in: `folder` where it exists, else the nearest
/// folder above it that does (a panel started in a missing folder shows its
/// name but lists another, and saves nowhere), else the home folder.
QString existingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return QDir::homePath();
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());; at = QFileInfo(at).path()) {
        if (QFileInfo(at).isDir())
            return at;
        if (QFileInfo(at).path() == at)
            break;
    }
    return QDir::homePath();
}

} // namespace

QString FilePanels::localPath(const QUrl& answer, const QString& folder)
{
    if (answer.isLocalFile())
        return answer.toLocalFile();
    // Qt's own dialog answers a typed name with a path and no scheme.
    if (!answer.scheme().isEmpty() || !answer.host().isEmpty() || answer.isEmpty())
        return {};
    // A "?" or "#" typed in the name comes back split off as a query or fragment.
    QString path = answer.path(QUrl::FullyDecoded);
    if (answer.hasQuery())
        path += QLatin1Char('?') + answer.query(QUrl::FullyDecoded);
    if (answer.hasFragment())
        path += QLatin1Char('#') + answer.fragment(QUrl::FullyDecoded);
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

namespace {

/// Tells the user of an answer that names no file on this machine.
void tellUnusable(bool saving, const QList<QUrl>& answers)
{
    QStringList shown;
    for (const QUrl& url : answers) {
        if (!url.isEmpty())
            shown.append(url.toDisplayString(QUrl::PreferLocalFile));
    }
    QString text = saving ? QStringLiteral("无法保存到所选位置") : QStringLiteral("无法打开所选文件");
    if (!shown.isEmpty())
        text += QStringLiteral("：") + shown.join(QStringLiteral("、"));
    ToastCenter::shared().show(text, true);
}

} // namespace

FilePanels& FilePanels::shared()
{
    if (g_installed)
        return *g_installed;
    return defaultPanels();
}

void FilePanels::setShared(FilePanels* panels)
{
    g_installed = panels;
}

void FilePanels::useEngine(QQmlEngine* engine)
{
    defaultPanels().setEngine(engine);
}

QmlFilePanels::QmlFilePanels(QQmlEngine* engine, QObject* parent)
    : FilePanels(parent)
    , m_engine(engine)
{
}

void QmlFilePanels::setEngine(QQmlEngine* engine)
{
    m_engine = engine;
}

QCoro::Task<std::optional<QString>> QmlFilePanels::saveFile(
    QString title, QString suggestedName, QStringList nameFilters, QString startFolder)
{
    const QStringList chosen = co_await run(Mode::SaveFile, title, nameFilters, startFolder, suggestedName);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<QStringList> QmlFilePanels::openFiles(
    QString title, QStringList nameFilters, bool allowMultiple, QString startFolder)
{
    const QString noSuggestedName;
    co_return co_await run(
        allowMultiple ? Mode::OpenFiles : Mode::OpenFile, title, nameFilters, startFolder, noSuggestedName);
}

QCoro::Task<QStringList> QmlFilePanels::run(
    Mode mode, QString title, QStringList nameFilters, QString startFolder, QString suggestedName)
{
    if (!m_engine)
        co_return {};

    QQmlComponent component(m_engine);
    component.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl());
    QVariantMap properties { { QStringLiteral("fileMode"), int(mode) }, { QStringLiteral("title"), title },
        { QStringLiteral("nameFilters"), nameFilters } };
    const QString folder = existingFolder(startFolder);
    properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder));
    if (mode == Mode::SaveFile && !suggestedName.isEmpty())
        properties.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder).filePath(suggestedName)));
    if (QWindow* window = dialogParentWindow())
        properties.insert(QStringLiteral("parentWindow"), QVariant::fromValue(window));
    QPointer<QObject> dialog = component.createWithInitialProperties(properties);
    if (!dialog)
        co_return {};
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);

    PanelAnswer answer;
    QObject::connect(dialog, SIGNAL(accepted()), &answer, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), &answer, SLOT(reject()));
    QObject::connect(dialog, &QObject::destroyed, &answer, &PanelAnswer::reject);
    QMetaObject::invokeMethod(dialog, "open");
    Q_EMIT dialogOpened(dialog);
    if (!answer.done)
        co_await qCoro(&answer, &PanelAnswer::answered);

    QStringList chosen;
    if (answer.accepted && dialog) {
        // Relative answers are taken in the folder the panel ended in.
        const QString endFolder = localPath(dialog->property("currentFolder").toUrl(), folder);
        const QList<QUrl> urls = mode == Mode::OpenFiles ? dialog->property("selectedFiles").value<QList<QUrl>>()
                                                         : QList<QUrl> { dialog->property("selectedFile").toUrl() };
        QList<QUrl> unusable;
        for (const QUrl& url : urls) {
            if (const QString path = localPath(url, endFolder); !path.isEmpty())
                chosen.append(path);
            else
                unusable.append(url);
        }
        // An accepted panel whose answer cannot be used is no cancel: the user is told.
        if (!unusable.isEmpty() || urls.isEmpty())
            tellUnusable(mode == Mode::SaveFile, unusable);
    }
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

#include "FilePanels.moc"

#include "moc_FilePanels.cpp"
