#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The service's price list, shared by the whole process. Minimal form.
class PricingStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The price list is shared")

public:
    static PricingStore &shared();

private:
    using QObject::QObject;
};
