// Voice transcription for POST /voice and hold-to-talk, with the program's own settings and limits.
#include "bridge/BridgeServer.h"
#include "bridge/Transcriber.h"

QString BridgeServer::transcribe(const QByteArray& body)
{
    return Transcriber().transcribe(body);
}

QString BridgeServer::transcribeFile(const QString& path)
{
    return Transcriber().transcribeFile(path);
}
