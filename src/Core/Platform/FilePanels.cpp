#include "Core/Platform/FilePanels.h"

#include <QDir>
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

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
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
    if (!startFolder.isEmpty())
        properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(startFolder));
    if (mode == Mode::SaveFile && !suggestedName.isEmpty()) {
        const QString base = startFolder.isEmpty() ? QDir::homePath() : startFolder;
        properties.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(base).filePath(suggestedName)));
    }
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
        if (mode == Mode::OpenFiles) {
            const auto urls = dialog->property("selectedFiles").value<QList<QUrl>>();
            for (const QUrl& url : urls) {
                if (const QString path = localPath(url); !path.isEmpty())
                    chosen.append(path);
            }
        } else if (const QString path = localPath(dialog->property("selectedFile").toUrl()); !path.isEmpty()) {
            chosen.append(path);
        }
    }
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

#include "FilePanels.moc"

#include "moc_FilePanels.cpp"
