#include "Core/State/VideoDraft.h"

VideoDraft::VideoDraft(QObject* parent)
    : QObject(parent)
{
}
