#include "Core/Platform/FilePanels.h"

#include "Core/Design/ToastCenter.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include <QCoro/QCoroSignal>

namespace {

FilePanels* g_installedPanels = nullptr;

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

QString FilePanels::defaultExtension(const QString& nameFilter)
{
    // "MPEG-4 视频 (*.mp4)": the first pattern that is a plain "*.extension".
    static const QRegularExpression pattern(QStringLiteral("(?:^|[\\s(])\\*\\.([^\\s()*?\\[\\]]+)(?=[\\s)]|$)"));
    const int open = nameFilter.lastIndexOf(QLatin1Char('('));
    const QRegularExpressionMatch match = pattern.match(open < 0 ? nameFilter : nameFilter.mid(open));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString FilePanels::localPath(const QUrl& answer, const QString& folder, const QString& nameFilter)
{
    const QString path = localPathOf(answer, folder);
    const QString extension = defaultExtension(nameFilter);
    // A name typed without an extension gets the chosen kind's: a file the
    // system then opens with the right program. One with an extension stays as typed.
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

QString FilePanels::localPathOf(const QUrl& answer, const QString& folder)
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

/// Popup.CloseOnEscape, and no other way to close.
constexpr int kCloseOnEscape = 0x10;

/// Keeps the shortcuts of the window from firing while a popup of it (a
/// panel, a question) is open, but the popup's own. A modal popup already
/// stops those of the items behind it, but not those of the window itself
/// (its menu commands: Ctrl+1 would go home behind an open panel).
class ShortcutHold : public QObject
{
public:
    explicit ShortcutHold(QObject* popup)
        : m_popup(popup)
    {
        if (popup)
            QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        return event->type() == QEvent::Shortcut && m_popup && !isInside(receiver);
    }

private:
    bool isInside(QObject* object) const
    {
        const auto* content = m_popup->property("contentItem").value<QQuickItem*>();
        const QQuickItem* popupItem = content ? content->parentItem() : nullptr;
        for (QObject* at = object; at; at = at->parent()) {
            if (at == m_popup)
                return true;
            if (auto* item = qobject_cast<QQuickItem*>(at))
                return popupItem && (item == popupItem || popupItem->isAncestorOf(item));
        }
        return false;
    }

    QPointer<QObject> m_popup;
};

/// The colour `role` of the palette of `owner` (a control or an item).
QColor paletteColor(QObject* owner, const char* role)
{
    const auto* palette = owner ? owner->property("palette").value<QObject*>() : nullptr;
    return palette ? palette->property(role).value<QColor>() : QColor();
}

void setPaletteColor(QObject* owner, const char* role, const QColor& color)
{
    if (auto* palette = owner ? owner->property("palette").value<QObject*>() : nullptr)
        palette->setProperty(role, color);
}

/// The first item under `root` (itself included) of the class `className`.
QQuickItem* firstOfClass(QQuickItem* root, const char* className)
{
    if (!root || root->inherits(className))
        return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = firstOfClass(child, className))
            return found;
    }
    return nullptr;
}

/// Makes every part of Qt's own panel readable in the palette of its window.
/// Drawn in that palette as it is, its path bar stays white (near-white
/// folder names on it in the dark), and a chosen row or kind draws in the
/// colour of text on a selection while it lies on a faint tint of it (black
/// on dark grey in the dark, white on pale green in the light), as does a
/// pressed row on a light grey. Its sizes are told in Chinese, as the rest
/// of the program speaks. (Qt 6.4's panel does not follow a change of its
/// window's palette while it is open, dressed or not.)
void dressPanel(QObject* panel)
{
    if (!panel)
        return;
    panel->setProperty("locale", QLocale(QLocale::Chinese, QLocale::China));
    const QColor text = paletteColor(panel, "text");
    QColor pressed = text;
    pressed.setAlphaF(0.12F);
    setPaletteColor(panel, "midlight", pressed);
    setPaletteColor(panel->property("contentItem").value<QQuickItem*>(), "highlightedText", text);
    auto* footer = panel->property("footer").value<QQuickItem*>();
    setPaletteColor(firstOfClass(footer, "QQuickComboBox"), "highlightedText", text);
    auto* header = panel->property("header").value<QQuickItem*>();
    if (QQuickItem* bar = firstOfClass(header, "QQuickFolderBreadcrumbBar")) {
        if (auto* background = bar->property("background").value<QObject*>())
            background->setProperty("color", paletteColor(panel, "base"));
    }
}

/// Makes the open panel hold its window: Qt's own panel is a popup in the
/// window, which lets clicks through to the page behind and closes at a
/// click outside it (the save silently cancelled). Held, it ends only by its
/// own buttons or Esc. (Its `modality` is not passed on to it.) Answers the
/// panel's popup.
QObject* holdWindow(QWindow* window)
{
    if (!window)
        return nullptr;
    const auto children = window->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    QObject* panel = nullptr;
    for (QObject* child : children) {
        if (!child->inherits("QQuickFileDialogImpl") || !child->property("visible").toBool())
            continue;
        child->setProperty("modal", true);
        child->setProperty("closePolicy", kCloseOnEscape);
        panel = child;
    }
    return panel;
}

/// Asks, in the window of the panel, whether the file at `path` may be
/// replaced. Without a window to ask in, nothing is replaced.
QCoro::Task<bool> askToReplace(QQmlEngine* engine, QPointer<QWindow> window, QString path)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(window.data());
    if (!engine || !quickWindow)
        co_return false;
    QQmlComponent component(engine);
    component.setData("import Sorvex\nNRConfirmDialog {}\n", QUrl());
    const QVariantMap properties { { QStringLiteral("parent"), QVariant::fromValue(quickWindow->contentItem()) },
        { QStringLiteral("title"), FilePanels::replaceQuestion(path) },
        { QStringLiteral("confirmTitle"), QStringLiteral("替换") },
        { QStringLiteral("closePolicy"), kCloseOnEscape } }; // a click outside is no answer
    QPointer<QObject> question = component.createWithInitialProperties(properties);
    if (!question) {
        qWarning("FilePanels: the replace question could not be made: %s", qPrintable(component.errorString()));
        co_return false;
    }
    QQmlEngine::setObjectOwnership(question, QQmlEngine::CppOwnership);
    PanelAnswer answer;
    QObject::connect(question, SIGNAL(confirmed()), &answer, SLOT(accept()));
    // The confirming button closes the question before it confirms: the
    // close counts as a "no" only once that has had its turn.
    QObject::connect(question, SIGNAL(closed()), &answer, SLOT(reject()), Qt::QueuedConnection);
    QObject::connect(question, &QObject::destroyed, &answer, &PanelAnswer::reject);
    QMetaObject::invokeMethod(question, "open");
    const ShortcutHold held(question);
    if (!answer.done)
        co_await qCoro(&answer, &PanelAnswer::answered);
    if (question)
        question->deleteLater();
    co_return answer.accepted;
}

/// The name filter chosen in `dialog`, one of `nameFilters`.
QString chosenNameFilter(QObject* dialog, const QStringList& nameFilters)
{
    const auto* chosen = dialog->property("selectedNameFilter").value<QObject*>();
    const int index = chosen ? chosen->property("index").toInt() : 0;
    return nameFilters.value(index, nameFilters.value(0));
}

/// Whether a save to `path` would replace a file (or a link) that is there.
bool wouldReplace(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() || (info.exists() && !info.isDir());
}

/// The texts of Qt's own file panel that Qt's Chinese catalogues lack.
class PanelTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "FileDialog") != 0)
            return {};
        if (qstrcmp(sourceText, "File name") == 0)
            return QStringLiteral("文件名");
        if (qstrcmp(sourceText, "Filter") == 0)
            return QStringLiteral("文件类型");
        return {};
    }
    [[nodiscard]] bool isEmpty() const override { return false; }
};

} // namespace

void FilePanels::installTranslations()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // Asked last, after Qt's catalogues: a later catalogue that has these texts wins.
    QCoreApplication::installTranslator(new PanelTexts(QCoreApplication::instance()));
    // Qt's base texts (the buttons of a panel among them) and Qt Quick's.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& catalogue : { QStringLiteral("qt_zh_CN"), QStringLiteral("qtdeclarative_zh_CN") }) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(catalogue, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

QString FilePanels::replaceQuestion(const QString& path)
{
    return QStringLiteral("「%1」已存在。要替换它吗？").arg(QFileInfo(path).fileName());
}

FilePanels& FilePanels::shared()
{
    if (g_installedPanels)
        return *g_installedPanels;
    return defaultPanels();
}

void FilePanels::setShared(FilePanels* panels)
{
    g_installedPanels = panels;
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
    QPointer<QWindow> window = dialogParentWindow();
    const QStringList chosen = co_await run(Mode::SaveFile, title, nameFilters, startFolder, suggestedName);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    // The panel is told not to ask (a platform's might): the question comes
    // once, here, for every save, before anything is written.
    if (wouldReplace(chosen.first()) && !co_await askToReplace(m_engine, window, chosen.first()))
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
    // Asked before replacing a file by saveFile itself.
    component.setData("import QtQuick.Dialogs\nFileDialog { options: FileDialog.DontConfirmOverwrite }\n", QUrl());
    // Qt 6.4's own panel labels the accept button of a save "Open".
    QVariantMap properties { { QStringLiteral("fileMode"), int(mode) }, { QStringLiteral("title"), title },
        { QStringLiteral("nameFilters"), nameFilters },
        { QStringLiteral("acceptLabel"), mode == Mode::SaveFile ? QStringLiteral("保存") : QStringLiteral("打开") },
        { QStringLiteral("rejectLabel"), QStringLiteral("取消") } };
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
    QObject* panel = holdWindow(properties.value(QStringLiteral("parentWindow")).value<QWindow*>());
    dressPanel(panel);
    const ShortcutHold held(panel);
    Q_EMIT dialogOpened(dialog);
    if (!answer.done)
        co_await qCoro(&answer, &PanelAnswer::answered);

    QStringList chosen;
    if (answer.accepted && dialog) {
        // Relative answers are taken in the folder the panel ended in.
        const QString endFolder = localPath(dialog->property("currentFolder").toUrl(), folder);
        const QString nameFilter = mode == Mode::SaveFile ? chosenNameFilter(dialog, nameFilters) : QString();
        const QList<QUrl> urls = mode == Mode::OpenFiles ? dialog->property("selectedFiles").value<QList<QUrl>>()
                                                         : QList<QUrl> { dialog->property("selectedFile").toUrl() };
        QList<QUrl> unusable;
        for (const QUrl& url : urls) {
            if (const QString path = localPath(url, endFolder, nameFilter); !path.isEmpty())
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
