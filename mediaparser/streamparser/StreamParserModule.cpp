#include "mediaparser/streamparser/StreamParserModule.h"

#include "mediaparser/streamparser/FileParserImpl.h"
#include "mediaparser/streamparser/StreamParserImpl.h"
#include "mediaparser/streamparser/StreamTypeName.h"

namespace Zolva {
namespace StreamParser {

void registerStreamParser()
{
    // Both live until the end of the program and unregister there.
    static CStreamParserImpl::CFactory streamParserFactory;
    static CFileParserImpl::CFactory fileParserFactory;
    registerParserErrors();
}

} // namespace StreamParser
} // namespace Zolva
