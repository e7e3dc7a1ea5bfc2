/*
 * Starts a local server that answers every request with one fixed list, and sets
 * QUILLMARROW_UPDATE_URL to its address.
 */
#include "QuietUpdateList.h"

#include <QByteArray>
#include <QtGlobal>

QuietUpdateList::QuietUpdateList()
    : server_([](const std::string&) -> std::optional<std::string> {
          return LocalHttpServer::Response(200, "Quillmarrow|1.0.14||");
      })
{
    qputenv("QUILLMARROW_UPDATE_URL", QByteArray::fromStdString(server_.Url("/list.txt")));
}
