#pragma once

#include "TestMain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QTest>

#include <functional>

/// Drives a real window the way a user would: finds what is on screen and
/// clicks it once it has come to rest.
namespace WindowDriver {

/// The first item on screen, in the order of the item tree, that `matches`.
/// Items a Repeater or Loader made are no QObject children of the tree:
/// walk the items.
template<typename Match> QQuickItem* findVisibleWhere(QQuickItem* item, const Match& matches)
{
    if (!item->isVisible())
        return nullptr;
    if (matches(item))
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findVisibleWhere(child, matches))
            return found;
    }
    return nullptr;
}

/// The one of several like-named items that is on screen.
inline QQuickItem* findVisible(QQuickItem* item, const QString& name)
{
    return findVisibleWhere(item, [&name](QQuickItem* i) { return i->objectName() == name; });
}

inline QQuickItem* findVisible(QQuickWindow* window, const char* name)
{
    return findVisible(window->contentItem(), QString::fromLatin1(name));
}

/// Every item of that name on screen, in the order of the item tree.
inline void allVisible(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == name)
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        allVisible(child, name, out);
}

inline int countVisible(QQuickItem* item, const QString& name)
{
    QList<QQuickItem*> found;
    allVisible(item, name, found);
    return int(found.size());
}

/// Scrolls the flickables around `item` so that the item is in view: a row
/// that scrolls sideways, then the page that scrolls down.
inline void scrollIntoView(QQuickItem* item)
{
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        const QRectF inContent = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        if (p->property("contentWidth").toReal() > p->width()) {
            const qreal left = p->property("contentX").toReal();
            if (inContent.left() < left || inContent.right() > left + p->width())
                p->setProperty("contentX",
                    qBound<qreal>(
                        0, inContent.center().x() - p->width() / 2, p->property("contentWidth").toReal() - p->width()));
        }
        if (p->property("contentHeight").toReal() > p->height()) {
            const qreal top = p->property("contentY").toReal();
            if (inContent.top() < top || inContent.bottom() > top + p->height())
                p->setProperty("contentY", qMax<qreal>(0, inContent.center().y() - p->height() / 2));
            return;
        }
    }
}

/// Whether a navigation stack around `item` is between pages: it takes no
/// input then, though the item may already stand still.
inline bool inMovingStack(QQuickItem* item)
{
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p->inherits("QQuickStackView") && p->property("busy").toBool())
            return true;
    }
    return false;
}

/// Clicks the centre of the item `find` gives once transitions and layouts
/// have brought it to rest inside the window (scrolled into view first).
/// The item is sought again at every try: a list may make its row anew
/// while it settles.
inline void clickFound(
    QQuickWindow* window, const std::function<QQuickItem*()>& find, Qt::MouseButton button = Qt::LeftButton)
{
    QRectF last;
    int steady = 0;
    const auto settled = [&] {
        QQuickItem* item = find();
        if (!item || !item->isVisible() || inMovingStack(item)) {
            steady = 0;
            return false;
        }
        scrollIntoView(item); // again: a layout may have pushed it out since
        const QRectF now = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        steady = now == last ? steady + 1 : 0;
        last = now;
        return steady >= 5 && QRectF(QPointF(0, 0), window->size()).contains(now);
    };
    QTRY_VERIFY2(settled(),
        qPrintable(QStringLiteral("%1 not at rest in the window, last at %2,%3 %4x%5")
                       .arg(find() ? find()->objectName() : QStringLiteral("item gone"))
                       .arg(last.x())
                       .arg(last.y())
                       .arg(last.width())
                       .arg(last.height())));
    QTest::mouseClick(window, button, Qt::NoModifier, last.center().toPoint());
    QCoreApplication::processEvents();
}

/// Clicks `item` as `clickFound` does; it fails, rather than crashes, when
/// the item goes meanwhile.
inline void click(QQuickWindow* window, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
{
    QVERIFY(item);
    const QPointer<QQuickItem> held(item);
    clickFound(
        window, [&held] { return held.data(); }, button);
}

/// Clicks the item of that name once it is on screen.
inline void clickVisible(QQuickWindow* window, const char* name, Qt::MouseButton button = Qt::LeftButton)
{
    clickFound(
        window, [window, name] { return findVisible(window, name); }, button);
}

/// Waits until the conversation in `window` has opened at its end, then
/// takes its list to the top as Home does (it no longer holds its end).
inline void conversationToTop(QQuickWindow* window)
{
    QQuickItem* list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = findVisible(window, "messageList")) && list->property("pinned").toBool()
            && list->property("atYEnd").toBool(),
        20000);
    QMetaObject::invokeMethod(list, "scrollToStart");
}

} // namespace WindowDriver
