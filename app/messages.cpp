#include "app/messages.h"

#include <QCoreApplication>

void PostWindowMessage(QObject* receiver, int message, long long wParam, long long lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}
