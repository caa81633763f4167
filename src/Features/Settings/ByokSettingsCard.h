#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Core/State/SignInWatch.h"
#include "Features/Settings/ByokSettingsStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

/// The own-model card of the settings page, without its pixels: it owns the
/// card's store, whether the card is open, and what the status row, the
/// switch and the buttons show. The card's view calls `appeared()` once it
/// is on screen; from then on it reloads whenever the user signs in or out.
/// The address and model fields hold their store's text through an editor
/// text each, which keeps a long one whole while its field shows only the
/// end it draws quickly (an address of thousands of emoji stalled the window).
class ByokSettingsCard : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(ByokSettingsStore* store READ store CONSTANT)
    /// The texts of the address and model fields, their store's both ways.
    Q_PROPERTY(DraftEditorText* endpointText READ endpointText CONSTANT)
    Q_PROPERTY(DraftEditorText* modelText READ modelText CONSTANT)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    /// On while the saved configuration is enabled, else it shows `expanded`.
    Q_PROPERTY(bool enableSwitch READ enableSwitch NOTIFY enableSwitchChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusChanged)
    /// The status line is drawn in the accent colour (the configuration is in use).
    Q_PROPERTY(bool statusActive READ statusActive NOTIFY statusChanged)
    Q_PROPERTY(bool showsEndpointLine READ showsEndpointLine NOTIFY statusChanged)
    Q_PROPERTY(bool showsKeyNote READ showsKeyNote NOTIFY statusChanged)
    Q_PROPERTY(QString keyPlaceholder READ keyPlaceholder NOTIFY statusChanged)
    /// "保存并启用" is enabled only when a press will save.
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY rulesChanged)
    Q_PROPERTY(QString resultLine READ resultLine NOTIFY rulesChanged)
    Q_PROPERTY(QString modelMenuTitle READ modelMenuTitle NOTIFY rulesChanged)

public:
    static const QString keySavedNote;
    static const QString keySavedPlaceholder;
    static const QString keyPlaceholderExample;
    static const QString footerText;
    /// What becomes of a field's part not shown, in the note under it.
    static const QString unshownUse;

    explicit ByokSettingsCard(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] ByokSettingsStore* store() const { return m_store; }
    [[nodiscard]] DraftEditorText* endpointText() const { return m_endpointText; }
    [[nodiscard]] DraftEditorText* modelText() const { return m_modelText; }
    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] bool enableSwitch() const;
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] bool statusActive() const;
    [[nodiscard]] bool showsEndpointLine() const;
    [[nodiscard]] bool showsKeyNote() const;
    [[nodiscard]] QString keyPlaceholder() const;
    [[nodiscard]] bool saveEnabled() const;
    /// The line under the buttons: the test's outcome, or the footer hint.
    [[nodiscard]] QString resultLine() const;
    [[nodiscard]] QString modelMenuTitle() const;

    /// The card is on screen: loads the store once.
    Q_INVOKABLE void appeared();
    /// "重试" of a failed load.
    Q_INVOKABLE void retry();
    /// The switch moved by the user.
    Q_INVOKABLE void setEnableSwitch(bool on);
    /// A field of the form changed (the view has written it to the store).
    Q_INVOKABLE void fieldEdited() { m_store->fieldEdited(); }
    /// A model picked from the fetched list.
    Q_INVOKABLE void chooseModel(const QString& id);
    Q_INVOKABLE void fetchModels();
    Q_INVOKABLE void test();
    /// "保存并启用": saves with the configuration switched on; a save that
    /// leaves it enabled closes the card.
    Q_INVOKABLE void saveAndEnable();
    /// "清除配置" in the confirmation.
    Q_INVOKABLE void confirmClear();

Q_SIGNALS:
    void appStateChanged();
    void expandedChanged();
    void enableSwitchChanged();
    void statusChanged();
    void rulesChanged();

private:
    void setExpanded(bool value);
    void reload();
    QCoro::Task<> saveThenClose();

    QPointer<AppState> m_appState;
    ByokSettingsStore* m_store = nullptr;
    DraftEditorText* m_endpointText = nullptr;
    DraftEditorText* m_modelText = nullptr;
    bool m_expanded = false;
    bool m_shown = false;
    SignInWatch m_signIn;
};
