/*
 * Gives the profile forms their link to the account, text helpers and toasts. A change of demo
 * mode or user is passed on as `changed`, so properties computed from the account are read again.
 */
#include "Features/Profile/EditProfileForm.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"

#include <QTextBoundaryFinder>

EditProfileForm::EditProfileForm(QObject* parent)
    : QObject(parent)
{
}

EditProfileForm::~EditProfileForm() = default;

void EditProfileForm::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // Also drops what a subclass connected from the old account to this form in `appStateSet()`.
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState) {
        connect(appState, &AppState::demoModeChanged, this, &EditProfileForm::changed);
        connect(appState, &AppState::userChanged, this, &EditProfileForm::changed);
    }
    appStateSet();
    Q_EMIT changed();
}

bool EditProfileForm::demo() const
{
    return m_appState && m_appState->demoMode();
}

int EditProfileForm::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 past the end, so empty text counts 0; an emoji stored as two QChars
    // counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString EditProfileForm::stripSpacesAndTabs(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text.at(first)))
        ++first;
    // For " a@b " `first` is 1 and `last` 4, giving "a@b"; all-blank text ends with both equal and
    // gives an empty string.
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

void EditProfileForm::infoToast(const QString& text)
{
    ToastCenter::shared().show(text, false);
}

void EditProfileForm::errorToast(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

#include "moc_EditProfileForm.cpp"
