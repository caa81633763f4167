#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The one editable description of the next video request. Minimal form.
class VideoDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The video draft is created by the application")

public:
    explicit VideoDraft(QObject* parent = nullptr);
};
