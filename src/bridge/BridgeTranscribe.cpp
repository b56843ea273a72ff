// Voice transcription for POST /voice. No transcriber is installed yet: the route answers an empty transcript.
#include "bridge/BridgeServer.h"

QString BridgeServer::transcribe(const QByteArray&)
{
    return QString();
}
