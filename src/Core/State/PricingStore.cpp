#include "Core/State/PricingStore.h"

PricingStore &PricingStore::shared()
{
    static PricingStore *instance = new PricingStore();
    return *instance;
}
