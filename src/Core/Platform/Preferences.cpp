#include "Core/Platform/Preferences.h"

#include "Core/Design/ToastCenter.h"
#include "Shared/Clock.h"
#include "Shared/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <optional>
#include <utility>

namespace {
Preferences* g_installedPreferences = nullptr;
// Long enough to be read with a path in it.
constexpr double kProblemToastSeconds = 10;
// UTF-8's byte-order mark, which some editors begin a file with.
const QByteArray kMark("\xEF\xBB\xBF");

/// Whether a line that sets a key was taken into the line before it, as
/// Qt's reader splits lines: a quote (in a key, a value or a section name)
/// runs on over line breaks up to the next quote, however far that is, and
/// Qt reports no error. Qt writes no line break inside quotes, so a file it
/// wrote never shows this; comments and escapes are skipped as Qt skips them.
bool swallowsKeyLines(const QByteArray& bytes)
{
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    const auto setsKey = [&bytes, &isBreak](qsizetype from) {
        qsizetype end = from;
        while (end < bytes.size() && !isBreak(bytes.at(end)))
            ++end;
        const QByteArray line = bytes.mid(from, end - from).trimmed();
        return !line.startsWith(';') && !line.startsWith('[') && line.indexOf('=') > 0;
    };
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\\') {
            ++i; // the escaped character, even a line break
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            while (i + 1 < bytes.size() && !isBreak(bytes.at(i + 1)))
                ++i;
        } else if (isBreak(c) && quoted && setsKey(i + 1)) {
            return true;
        }
    }
    return false;
}

/// Every key of `settings` with its value. QSettings parses its file lazily,
/// a section at a time: its status says nothing until every key was read.
QVariantMap readingOf(QSettings& settings)
{
    QVariantMap values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        values.insert(key, settings.value(key));
    return values;
}

struct Reading {
    QVariantMap values;
    bool damaged = false;
};

/// How Qt reads `bytes` without their leading UTF-8 byte-order mark; nothing
/// when no private copy can be made to read. Qt skips the mark where it looks
/// for sections but keeps it in the text before the first one: there it
/// makes a line of its own that Qt calls damaged ("\xEF\xBB\xBF" before
/// "[General]", an empty line or a comment), or joins the first key's name.
std::optional<Reading> readingWithoutMark(const QByteArray& bytes, qsizetype markSize)
{
    QTemporaryFile copy; // private (0600), and gone with this function
    const QByteArray rest = bytes.mid(markSize);
    if (!copy.open() || copy.write(rest) != rest.size() || !copy.flush())
        return std::nullopt;
    QSettings unmarked(copy.fileName(), QSettings::IniFormat);
    Reading reading { readingOf(unmarked) };
    reading.damaged = unmarked.status() == QSettings::FormatError;
    return reading;
}
} // namespace

Preferences::Preferences(QObject* parent)
    : Preferences(QString(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), parent)
{
}

Preferences::Preferences(const QString& path, QObject* parent)
    : Preferences(path, QFileInfo(path).absolutePath(), parent)
{
}

Preferences::Preferences(const QString& path, QString dataFolder, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_dataFolder(std::move(dataFolder))
{
    open();
    const QString file = fileName();
    // Made private before QSettings makes it on its first write.
    PrivateFiles::makeFolder(QFileInfo(file).absolutePath());
    PrivateFiles::restrictFile(file);
    judge();
}

void Preferences::judge()
{
    const QVariantMap found = readingOf(*m_settings);
    const QString file = fileName();
    QFile original(file);
    const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    original.close();
    Reading readable { found, m_settings->status() == QSettings::FormatError };
    // A byte-order mark (some editors write one) is no damage: the file is
    // what Qt reads without it, and whole when Qt read just that with it.
    if (bytes.startsWith(kMark)) {
        if (std::optional<Reading> unmarked = readingWithoutMark(bytes, kMark.size())) {
            readable = std::move(*unmarked);
            readable.damaged = readable.damaged || readable.values != found;
        }
    }
    if (!readable.damaged && !swallowsKeyLines(bytes)) {
        rememberFile();
        return;
    }
    // QSettings would write what it could read over what it could not: the
    // original bytes go aside first, and the file starts again from what read.
    const QString kept = PrivateFiles::keepCopy(file, bytes, Clock::shared().now());
    if (kept.isEmpty()) {
        report(Problem::Unsaved, file);
        return;
    }
    keepPreviousOnce();
    m_settings.reset();
    QFile::remove(file);
    open();
    for (auto it = readable.values.cbegin(); it != readable.values.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
    m_unwritten = true;
    writeThrough();
    report(Problem::UnreadableSettings, kept);
}

void Preferences::rememberFile()
{
    const QFileInfo info(fileName());
    m_seenSize = info.exists() ? info.size() : -1;
    m_seenModified = info.exists() ? info.lastModified() : QDateTime();
}

void Preferences::judgeIfChangedElsewhere()
{
    const QFileInfo info(fileName());
    const qint64 size = info.exists() ? info.size() : -1;
    if (size == m_seenSize && (size < 0 || info.lastModified() == m_seenModified))
        return;
    // Written by something else since it was read here: read it again, as a
    // new start would, before writing over it.
    m_settings.reset();
    open();
    judge();
}

void Preferences::open()
{
    // Keys contain dots; the INI-like native format keeps them as they are.
    m_settings
        = m_path.isEmpty() ? std::make_unique<QSettings>() : std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

QString Preferences::previousFileName() const
{
    const QFileInfo info(fileName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-previous") + suffix;
}

void Preferences::keepPreviousOnce()
{
    if (std::exchange(m_previousKept, true))
        return;
    // A file that reads without a word from Qt may still be damaged beyond
    // what it reports; whatever this run writes, what was there stays at
    // hand until the next run writes. Nothing there yet: nothing to keep,
    // and an earlier copy stays.
    QFile found(fileName());
    if (!found.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = found.readAll();
    found.close();
    PrivateFiles::write(previousFileName(), bytes);
}

void Preferences::writeThrough()
{
    // Nothing changed since the file was last written: nothing to write or keep.
    if (!m_unwritten)
        return;
    keepPreviousOnce();
    // QSettings keeps the value in memory either way; only its status tells.
    // But the status keeps the first trouble met: after the format error a
    // byte-order mark leaves there (a mark judge() lets pass), a failed write
    // shows no access error. Qt writes no mark: a file still marked was not written.
    const bool marked = m_settings->status() == QSettings::FormatError && fileStartsWithMark();
    m_settings->sync();
    if (marked ? fileStartsWithMark() : m_settings->status() == QSettings::AccessError) {
        report(Problem::Unsaved, fileName());
    } else {
        m_unwritten = false;
        PrivateFiles::restrictFile(fileName());
        if (marked) {
            // Written without the mark: a new reading's status tells of the writes to come.
            m_settings.reset();
            open();
        }
    }
    rememberFile();
}

bool Preferences::fileStartsWithMark() const
{
    QFile file(fileName());
    return file.open(QIODevice::ReadOnly) && file.read(kMark.size()) == kMark;
}

QString Preferences::problemText(Problem problem, const QString& path)
{
    switch (problem) {
    case Problem::Unsaved:
        return QStringLiteral("更改无法保存：无法写入 %1，重启后这些更改将丢失").arg(path);
    case Problem::UnreadableSettings:
        return QStringLiteral("设置文件无法读取，原文件已保存在 %1").arg(path);
    case Problem::UnreadableConversations:
        return QStringLiteral("部分本地会话无法读取，原始数据已保存在 %1").arg(path);
    }
    return {};
}

void Preferences::report(Problem problem, const QString& path)
{
    const auto told = std::make_pair(problem, path);
    if (m_told.contains(told))
        return;
    m_told.append(told);
    ToastCenter::shared().show(problemText(problem, path), true, kProblemToastSeconds);
}

Preferences& Preferences::shared()
{
    if (g_installedPreferences)
        return *g_installedPreferences;
    static Preferences preferences;
    return preferences;
}

void Preferences::setShared(Preferences* preferences)
{
    g_installedPreferences = preferences;
}

bool Preferences::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant Preferences::value(const QString& key, const QVariant& fallback) const
{
    return m_settings->value(key, fallback);
}

bool Preferences::boolValue(const QString& key, bool fallback) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return fallback;
    // INI files hand booleans back as the strings "true"/"false".
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return fallback;
}

QString Preferences::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant v = m_settings->value(key);
    return v.isValid() ? v.toString() : fallback;
}

QByteArray Preferences::bytesValue(const QString& key) const
{
    return m_settings->value(key).toByteArray();
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    judgeIfChangedElsewhere();
    m_settings->setValue(key, value);
    m_unwritten = true;
    // Written through at once: QSettings would otherwise write on a later turn
    // of the event loop, and a crash before that loses the change.
    writeThrough();
    Q_EMIT changed(key);
}

void Preferences::remove(const QString& key)
{
    judgeIfChangedElsewhere();
    // Taking away what is not there changes nothing to write.
    const qsizetype keys = m_settings->allKeys().size();
    m_settings->remove(key);
    m_unwritten = m_unwritten || m_settings->allKeys().size() != keys;
    writeThrough();
    Q_EMIT changed(key);
}

void Preferences::sync()
{
    judgeIfChangedElsewhere();
    writeThrough();
}

#include "moc_Preferences.cpp"
