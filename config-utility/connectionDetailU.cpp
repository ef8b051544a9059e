/*
 * Finds and removes a connection's end points by walking the list in the order added, so the first
 * match wins.
 */
#include "config-utility/connectionDetailU.h"

int TQxConnectionDetails::GetIndexByName(const QString& ServerName) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->ServerName() == ServerName)
            return int(i);
    return -1;
}

int TQxConnectionDetails::GetIndexByNameIgnoringCase(const QString& ServerName) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->ServerName().compare(ServerName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TQxConnectionDetails::DeleteByName(const QString& Name)
{
    const int i = GetIndexByName(Name);
    // Erasing destroys the end point, so pointers to it become invalid, and later ones move down
    // an index.
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
}
