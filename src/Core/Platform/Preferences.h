#pragma once

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QVariant>

#include <memory>
#include <utility>

/// The user's preferences and small kept state, over QSettings. Keys are
/// stored verbatim ("nr.appearance", ...). Tests install an instance backed by
/// a file of their own.
///
/// Every write is checked: when the file cannot be written the user is told,
/// once, that changes will not be kept and where. A file that does not read
/// (at start, or after something else wrote it) is copied aside before
/// anything is written over it: one Qt reports as such, or one where a quote
/// left open took a line that sets a key into the line before (a byte-order
/// mark at the start is none). Qt's reader does not notice all damage, so
/// before its first write of each run a `Preferences` also keeps the file as it
/// found it, in `previousFileName()`.
class Preferences : public QObject
{
    Q_OBJECT
public:
    /// Preferences in the platform's usual settings location.
    explicit Preferences(QObject* parent = nullptr);
    /// Preferences kept in an INI file at `path`.
    explicit Preferences(const QString& path, QObject* parent = nullptr);

    static Preferences& shared();
    static void setShared(Preferences* preferences);

    [[nodiscard]] bool contains(const QString& key) const;
    [[nodiscard]] QVariant value(const QString& key, const QVariant& fallback = {}) const;
    /// A boolean preference; absent (or not a boolean) answers `fallback`.
    [[nodiscard]] bool boolValue(const QString& key, bool fallback) const;
    [[nodiscard]] QString stringValue(const QString& key, const QString& fallback = {}) const;
    [[nodiscard]] QByteArray bytesValue(const QString& key) const;
    /// Stores the change and writes it to disk before returning.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();
    /// The file the preferences are kept in.
    [[nodiscard]] QString fileName() const { return m_settings->fileName(); }
    /// The file as it was before this run's first write, beside it
    /// ("Sorvex.conf" keeps "Sorvex-previous.conf"), private as the file is;
    /// each run that writes replaces it.
    [[nodiscard]] QString previousFileName() const;
    /// The folder of the program's other kept files (conversations): the app
    /// data folder, or for preferences kept at a path, that path's folder.
    [[nodiscard]] QString dataFolder() const { return m_dataFolder; }

    /// What went wrong with a kept file, told to the user once.
    enum class Problem {
        Unsaved, ///< a file could not be written; the path is that file
        UnreadableSettings, ///< the path is where the original bytes are kept
        UnreadableConversations, ///< the path is where the original bytes are kept
    };
    /// Tells the user of `problem` at `path` in a toast, unless they were
    /// told of it already. Main thread only.
    void report(Problem problem, const QString& path);
    [[nodiscard]] static QString problemText(Problem problem, const QString& path);

Q_SIGNALS:
    void changed(const QString& key);

private:
    Preferences(const QString& path, QString dataFolder, QObject* parent);
    void open();
    /// Reads the whole file; one that does not read is kept aside and
    /// started again from what did.
    void judge();
    /// Judges the file again when it changed on disk since it was last read
    /// or written here.
    void judgeIfChangedElsewhere();
    void rememberFile();
    /// Before this run's first write: copies the file as found to
    /// `previousFileName()`.
    void keepPreviousOnce();
    void writeThrough();
    [[nodiscard]] bool fileStartsWithMark() const;

    QString m_path; // empty: the platform's location
    QString m_dataFolder;
    std::unique_ptr<QSettings> m_settings;
    QList<std::pair<Problem, QString>> m_told;
    bool m_previousKept = false;
    bool m_unwritten = false; // a change not yet in the file
    qint64 m_seenSize = -1;
    QDateTime m_seenModified;
};
