#include "mediaparser/streamparser/StreamParserModule.h"

#include "mediaparser/streamparser/StreamParserImpl.h"
#include "mediaparser/streamparser/StreamTypeName.h"

namespace Zolva {
namespace StreamParser {

void registerStreamParser()
{
    // Lives until the end of the program and unregisters there.
    static CStreamParserImpl::CFactory streamParserFactory;
    registerParserErrors();
}

} // namespace StreamParser
} // namespace Zolva
